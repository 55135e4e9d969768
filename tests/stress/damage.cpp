/*
 * Makes damaged copies of table and index files held in strings, by patching a few bytes, cutting
 * off the end or replacing a page. The damaging functions leave their input as it was, so one
 * sound image can serve many cases. Header counts, page offsets and child links go through the
 * little-endian get and put helpers, whose at() throws on an image too short.
 */
#include "stress/damage.h"

#include <algorithm>

namespace stress {

namespace {

constexpr size_t kPage = 1024;
constexpr size_t kRootAt = 4;

size_t header_length(const std::string& t) { return get16(t, 8); }
size_t record_length(const std::string& t) { return get16(t, 10); }

// The place of the item that offset entry i of a page names.
size_t item_at(const std::string& index, uint32_t page, int i) { return page + get16(index, page + 2 + 2 * i); }

}  // namespace

uint16_t get16(const std::string& b, size_t at) {
  // The uint8_t casts stop a char above 0x7F from sign-extending into the other byte; 0x34 0x12
  // reads as 0x1234.
  return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1)) << 8);
}
uint32_t get32(const std::string& b, size_t at) { return get16(b, at) | static_cast<uint32_t>(get16(b, at + 2)) << 16; }
void put16(std::string& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<char>(v & 0xFF);
  b.at(at + 1) = static_cast<char>(v >> 8);
}
void put32(std::string& b, size_t at, uint32_t v) {
  put16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

std::string cut_to(const std::string& table, size_t bytes) { return table.substr(0, std::min(bytes, table.size())); }

std::string cut_inside_records(const std::string& t) {
  const size_t count = get32(t, 4);
  // With 10 records of 20 bytes, 5 whole records and 10 bytes of the sixth remain, while the
  // header still counts 10.
  return cut_to(t, header_length(t) + count / 2 * record_length(t) + record_length(t) / 2);
}

std::string count_past_the_end(const std::string& t) {
  std::string out = t;
  put32(out, 4, get32(t, 4) + 1000);
  return out;
}

std::string descriptors_without_end(const std::string& t) {
  std::string out = t;
  for (size_t at = 32; at < header_length(t); at += 32) {
    if (out[at] == '\x0D') {
      out[at] = 'X';
      break;
    }
  }
  return out;
}

std::string field_wider_than_record(const std::string& t) {
  std::string out = t;
  out.at(32 + 16) = static_cast<char>(250);
  return out;
}

uint32_t root_of(const std::string& index) { return get32(index, kRootAt); }

uint32_t first_child_of(const std::string& index, uint32_t page) {
  // An item begins with its child's page offset, 0 in a leaf. If page 1024 has 500 as its first
  // entry, the link is at 1524.
  return get32(index, item_at(index, page, 0));
}

std::string root_outside(const std::string& index) {
  std::string out = index;
  put32(out, kRootAt, static_cast<uint32_t>(index.size() + 16 * kPage));
  return out;
}

std::string root_off_a_page(const std::string& index) {
  std::string out = index;
  put32(out, kRootAt, static_cast<uint32_t>(kPage + kPage / 2));
  return out;
}

std::string child_outside(const std::string& index) {
  std::string out = index;
  put32(out, item_at(index, root_of(index), 0), static_cast<uint32_t>(index.size() + 64 * kPage));
  return out;
}

std::string child_at_itself(const std::string& index) {
  std::string out = index;
  const uint32_t root = root_of(index);
  // A descent along first children now comes back to the root forever.
  put32(out, item_at(index, root, 0), root);
  return out;
}

std::string child_at_page_of(const std::string& index, const std::string& other) {
  std::string out = index;
  const uint32_t child = first_child_of(index, root_of(index));
  const uint32_t page = child != 0 ? child : root_of(index);
  // Exactly one page is swapped for one page, so later offsets still hold.
  out.replace(page, kPage, other.substr(kPage, kPage));
  return out;
}

std::string keys_out_of_order(const std::string& index) {
  std::string out = index;
  uint32_t page = root_of(index);
  while (first_child_of(out, page) != 0) page = first_child_of(out, page);
  const int count = get16(out, page);
  const uint16_t first = get16(out, page + 2);
  // Only the offset entries trade places; the items' bytes stay put.
  put16(out, page + 2, get16(out, page + 2 + 2 * (count - 1)));
  put16(out, page + 2 + 2 * (count - 1), first);
  return out;
}

}  // namespace stress
