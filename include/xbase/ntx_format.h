// The bytes of an NTX index: a header page and 1024-byte tree pages.
//
// Header page (little-endian): 0 signature 0x0006, 2 version counter,
// 4 root page offset, 8 first free page offset (0: none), 12 item size
// (key size + 8), 14 key size, 16 decimals, 18 max items, 20 half page,
// 22 key expression (256 bytes, 0x00-terminated), 278 unique, 280
// descending, 282 condition (256), 538 tag name (12); the rest 0x00.
//
// Tree page: 0 key count, 2 max items + 1 item offsets (bytes within the
// page, a permutation of the slots), then the slots from 2 * (max items + 2),
// item size bytes each: child page offset (4, 0 in a leaf), record number
// (4), key. Offsets 0 .. count - 1 name the keys in order; in a branch page
// offset count names one more slot whose child is the rightmost child (its
// record number and key are leftovers). A free page has count 0 and keeps
// the next free page in the child field of the slot its first offset names.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "xbase/byte_order.h"
#include "xbase/status.h"

namespace xbase {

constexpr uint32_t kNtxPageSize = 1024;
constexpr int kNtxMaxKeySize = 256;
// One page of an index file as read, its length part of its type.
using NtxPageBytes = std::span<const unsigned char, kNtxPageSize>;

struct NtxHeader {
  uint16_t signature = 6;
  uint16_t version = 1;
  uint32_t root = 0;
  uint32_t free_page = 0;
  uint16_t item_size = 0;
  uint16_t key_size = 0;
  uint16_t decimals = 0;
  uint16_t max_items = 0;
  uint16_t half_page = 0;
  std::string expression;
  uint8_t unique = 0;
  uint8_t descending = 0;
};

// Keys a page holds for this key size: (1022 / (key size + 10)) - 1, made
// even when above 2; 0 when the key does not fit a page.
int ntx_max_items(int key_size);

// A header for a new index of that key.
NtxHeader new_ntx_header(const std::string& expression, int key_size, int decimals);

// Checks and reads a header page (kNtxPageSize bytes) of a file of that size.
Status decode_ntx_header(NtxPageBytes page, uint64_t file_size, const std::string& path, NtxHeader* out);
void encode_ntx_header(const NtxHeader& header, unsigned char* page);

struct NtxItem {
  uint32_t child = 0;
  uint32_t record = 0;
  std::string key;
};

// A tree page with its items in key order.
struct NtxPage {
  uint32_t offset = 0;
  std::vector<NtxItem> items;
  uint32_t right = 0;  // the rightmost child of a branch page; 0 in a leaf

  bool leaf() const { return items.empty() ? right == 0 : items[0].child == 0; }
  uint32_t child(size_t i) const { return i < items.size() ? items[i].child : right; }
  void set_child(size_t i, uint32_t page) {
    if (i < items.size())
      items[i].child = page;
    else
      right = page;
  }
};

struct NtxLayout {
  int key_size = 0;
  int item_size = 0;
  int max_items = 0;
  explicit NtxLayout(const NtxHeader& h) : key_size(h.key_size), item_size(h.item_size), max_items(h.max_items) {}
  int first_slot() const { return 2 * (max_items + 2); }
};

// Reads one tree page; children must be pages below file_end. A page with
// no keys reads as an empty leaf.
Status decode_ntx_page(NtxPageBytes raw, uint32_t offset, const NtxLayout& layout, uint64_t file_end,
                       const std::string& path, NtxPage* out);
// Writes a page of count items in slot order: item(i, &child, &record) gives
// item i's child and record and returns its key (key size bytes); right is
// the child after the last item (0 in a leaf).
template <typename ItemAt>
void encode_ntx_items(const NtxLayout& layout, size_t count, uint32_t right, ItemAt item, unsigned char* raw) {
  std::memset(raw, 0, kNtxPageSize);
  put_u16(raw, static_cast<uint16_t>(count));
  for (int i = 0; i <= layout.max_items; ++i)
    put_u16(raw + 2 + 2 * i, static_cast<uint16_t>(layout.first_slot() + i * layout.item_size));
  unsigned char* slot = raw + layout.first_slot();
  for (size_t i = 0; i < count; ++i, slot += layout.item_size) {
    uint32_t child = 0, record = 0;
    const char* key = item(i, &child, &record);
    put_u32(slot, child);
    put_u32(slot + 4, record);
    std::memcpy(slot + 8, key, static_cast<size_t>(layout.key_size));
  }
  put_u32(slot, right);
}

// Writes the page with its items in slot order.
void encode_ntx_page(const NtxPage& page, const NtxLayout& layout, unsigned char* raw);
void encode_free_page(uint32_t next_free, const NtxLayout& layout, unsigned char* raw);
// The next free page named by a free page.
uint32_t free_page_next(NtxPageBytes raw, const NtxLayout& layout);

// True when offset names a whole page of a file ending at file_end.
inline bool ntx_page_in_file(uint64_t offset, uint64_t file_end) {
  return offset >= kNtxPageSize && offset % kNtxPageSize == 0 && offset + kNtxPageSize <= file_end;
}

}  // namespace xbase
