/*
 * Converts whole pages between their bytes and NtxHeader or NtxPage. The header is decoded first,
 * since the layout built from it gives the item size and the limits for the other pages. Items are
 * reached through a table of offsets at the start of the page, and the offset after the last item
 * leads to the slot with the rightmost child. The decoders check what they read and fill the
 * result only on success, while the encoders take their input as given.
 */
#include "xbase/ntx_format.h"

#include <cstdio>
#include <cstring>

#include "xbase/byte_order.h"

namespace xbase {

namespace {

constexpr uint16_t kSignature = 0x0006;
// Shared by the header's decoder and encoder, so both follow a change here. The expression field
// ends where the next begins: 22 + 256 = 278.
constexpr int kVersionAt = 2, kRootAt = 4, kFreeAt = 8, kItemSizeAt = 12, kKeySizeAt = 14, kDecimalsAt = 16,
              kMaxItemsAt = 18, kHalfPageAt = 20, kExpressionAt = 22, kUniqueAt = 278, kDescendingAt = 280;
constexpr int kExpressionSize = 256;
// The key starts after two 4-byte numbers, hence an item size of key size + 8.
constexpr int kChildAt = 0, kRecordAt = 4, kKeyAt = 8;  // within an item

std::string page_name(uint32_t offset) { return "page at " + std::to_string(offset); }

}  // namespace

// An item costs its key, 8 bytes of numbers and a 2-byte offset, and one more slot is set aside
// for the rightmost child. A key of 20 gives 1022 / 30 = 34, less one is 33, made even: 32. An
// overfull page of 33 then splits into 16, the middle item and 16. Returns 0 when not even two
// items fit, which build takes as a key too long.
int ntx_max_items(int key_size) {
  if (key_size < 1 || key_size > kNtxMaxKeySize) return 0;
  int items = 1022 / (key_size + 10) - 1;
  if (items > 2 && items % 2 == 1) --items;
  return items >= 2 ? items : 0;
}

// The root is not set here; build fills it in once the tree is laid out, before it encodes the
// header.
NtxHeader new_ntx_header(const std::string& expression, int key_size, int decimals) {
  NtxHeader h;
  h.key_size = static_cast<uint16_t>(key_size);
  h.item_size = static_cast<uint16_t>(key_size + 8);
  h.decimals = static_cast<uint16_t>(decimals);
  h.max_items = static_cast<uint16_t>(ntx_max_items(key_size));
  h.half_page = static_cast<uint16_t>(h.max_items / 2);
  h.expression = expression;
  return h;
}

Status decode_ntx_header(NtxPageBytes page, uint64_t file_size, const std::string& path, NtxHeader* out) {
  const unsigned char* p = page.data();
  NtxHeader h;
  h.signature = get_u16(p);
  if (h.signature != kSignature) return Status::error(kErrorNotIndex, path, "no index signature");
  h.version = get_u16(p + kVersionAt);
  h.root = get_u32(p + kRootAt);
  h.free_page = get_u32(p + kFreeAt);
  h.item_size = get_u16(p + kItemSizeAt);
  h.key_size = get_u16(p + kKeySizeAt);
  h.decimals = get_u16(p + kDecimalsAt);
  h.max_items = get_u16(p + kMaxItemsAt);
  h.half_page = get_u16(p + kHalfPageAt);
  h.unique = p[kUniqueAt];
  h.descending = p[kDescendingAt];
  size_t length = 0;
  while (length < kExpressionSize && p[kExpressionAt + length] != 0) ++length;
  // The text needs its ending zero within the 256 bytes, so at most 255 characters are accepted.
  if (length == kExpressionSize) return Status::error(kErrorNotIndex, path, "key expression not ended");
  h.expression.assign(reinterpret_cast<const char*>(p + kExpressionAt), length);

  if (h.key_size < 1 || h.key_size > kNtxMaxKeySize || h.item_size != h.key_size + 8)
    return Status::error(kErrorCorruptIndex, path, "key size " + std::to_string(h.key_size) + " does not fit a page");
  // Other engines may choose fewer items a page; more than fit is damage.
  int fits = (static_cast<int>(kNtxPageSize) - 2) / (2 + h.item_size) - 1;
  // The limit here is not rounded down to even as in ntx_max_items: with pages of 1024 bytes a key
  // of 20 allows 33, not 32.
  if (h.max_items < 2 || h.max_items > fits)
    return Status::error(kErrorCorruptIndex, path, "max items " + std::to_string(h.max_items) + " does not fit a page");
  if (!ntx_page_in_file(h.root, file_size)) return Status::error(kErrorCorruptIndex, path, "root page outside the file");
  // Zero stands for an empty free list, while a root must always name a page.
  if (h.free_page != 0 && !ntx_page_in_file(h.free_page, file_size))
    return Status::error(kErrorCorruptIndex, path, "free page outside the file");
  if (h.descending != 0 || h.unique != 0)
    return Status::error(kErrorNotIndex, path, "unique or descending indexes are not supported");
  *out = std::move(h);
  return Status::ok();
}

// Fills a whole page at p. The clearing comes first because at most 255 bytes of the expression
// are copied, and the zero after them is what decode_ntx_header looks for.
void encode_ntx_header(const NtxHeader& h, unsigned char* p) {
  std::memset(p, 0, kNtxPageSize);
  put_u16(p, h.signature);
  put_u16(p + kVersionAt, h.version);
  put_u32(p + kRootAt, h.root);
  put_u32(p + kFreeAt, h.free_page);
  put_u16(p + kItemSizeAt, h.item_size);
  put_u16(p + kKeySizeAt, h.key_size);
  put_u16(p + kDecimalsAt, h.decimals);
  put_u16(p + kMaxItemsAt, h.max_items);
  put_u16(p + kHalfPageAt, h.half_page);
  std::memcpy(p + kExpressionAt, h.expression.data(), std::min<size_t>(h.expression.size(), kExpressionSize - 1));
  p[kUniqueAt] = h.unique;
  p[kDescendingAt] = h.descending;
}

Status decode_ntx_page(NtxPageBytes bytes, uint32_t offset, const NtxLayout& layout, uint64_t file_end,
                       const std::string& path, NtxPage* out) {
  const unsigned char* raw = bytes.data();
  int count = get_u16(raw);
  // Checked before the offsets are read, because the loop below takes count + 1 of them.
  if (count > layout.max_items)
    return Status::error(kErrorCorruptIndex, {path, page_name(offset), std::to_string(count) + " keys, over max items"});
  const int lowest = layout.first_slot();
  // The last place where a whole item still ends within the page.
  const int highest = static_cast<int>(kNtxPageSize) - layout.item_size;
  NtxPage page;
  page.offset = offset;
  page.items.resize(static_cast<size_t>(count));
  uint32_t slot_child = 0;
  for (int i = 0; i <= count; ++i) {
    int at = get_u16(raw + 2 + 2 * i);
    if (at < lowest || at > highest)
      return Status::error(kErrorCorruptIndex, {path, page_name(offset), "item offset outside the page"});
    const unsigned char* item = raw + at;
    uint32_t child = get_u32(item + kChildAt);
    // The slot after the last item has only a child of interest; its record and key are not read.
    if (i == count) {
      slot_child = child;
      break;
    }
    NtxItem& it = page.items[static_cast<size_t>(i)];
    it.child = child;
    it.record = get_u32(item + kRecordAt);
    it.key.assign(reinterpret_cast<const char*>(item + kKeyAt), static_cast<size_t>(layout.key_size));
  }
  // The first item decides the kind of page. A page without items counts as a leaf, and for a leaf
  // the child in the extra slot is ignored.
  bool branch = count > 0 && page.items[0].child != 0;
  if (branch) page.right = slot_child;
  for (int i = 0; i <= count; ++i) {
    // A branch has count + 1 children to check, a leaf only the count in its items, which must all
    // be zero. A leaf with children 0 and 2048 is refused as mixed.
    if (i == count && !branch) break;
    uint32_t child = page.child(static_cast<size_t>(i));
    if (branch ? !ntx_page_in_file(child, file_end) : child != 0)
      return Status::error(kErrorCorruptIndex,
                           {path, page_name(offset), branch ? "child page outside the file" : "leaf and branch mixed"});
  }
  *out = std::move(page);
  return Status::ok();
}

void encode_ntx_page(const NtxPage& page, const NtxLayout& layout, unsigned char* raw) {
  // Keys shorter than the key size (none the kit makes) are padded with zeros.
  std::string padded;
  encode_ntx_items(layout, page.items.size(), page.right,
                   [&](size_t i, uint32_t* child, uint32_t* record) {
                     const NtxItem& it = page.items[i];
                     *child = it.child;
                     *record = it.record;
                     // Returns a pointer, not a copy. The padded key is therefore kept in a string
                     // outside the lambda, where it stays valid after the return, until the next
                     // short key replaces it.
                     if (it.key.size() >= static_cast<size_t>(layout.key_size)) return it.key.data();
                     padded = it.key;
                     padded.resize(static_cast<size_t>(layout.key_size), '\0');
                     return static_cast<const char*>(padded.data());
                   },
                   raw);
}

// A free page is an empty page whose first slot carries the link in its child field. The link goes
// in last, since encoding the page writes the whole layout.
void encode_free_page(uint32_t next_free, const NtxLayout& layout, unsigned char* raw) {
  NtxPage empty;
  encode_ntx_page(empty, layout, raw);
  put_u32(raw + layout.first_slot() + kChildAt, next_free);
}

uint32_t free_page_next(NtxPageBytes page, const NtxLayout& layout) {
  const unsigned char* raw = page.data();
  int at = get_u16(raw + 2);
  // The value returned for a bad offset is odd and so no page start, and it differs from 0, which
  // ends the list. Callers test the result with ntx_page_in_file before they follow it.
  if (at < layout.first_slot() || at > static_cast<int>(kNtxPageSize) - layout.item_size) return 0xFFFFFFFFu;
  return get_u32(raw + at + kChildAt);
}

}  // namespace xbase
