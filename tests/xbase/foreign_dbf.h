// Tables written byte by byte the way other xBase programs lay them out,
// for the tests that read such files: character fields wider than 255 (the
// width's high byte in the decimals byte), names padded with blanks, other
// version and language bytes, memo fields. Never through the table kit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace foreign_dbf {

struct Field {
  std::string name;
  char type;
  int width;
  int decimals = 0;
};

struct Row {
  std::vector<std::string> values;  // one text per field, padded to its width
  bool deleted = false;
};

struct Layout {
  unsigned char version = 0x03;
  unsigned char language = 0x00;  // header byte 29
  bool blank_padded_names = false;
  // A C field wider than 255: the low byte of its width at descriptor byte
  // 16, the high byte at 17. Off: the low byte alone (a damaged header).
  bool wide_widths_in_two_bytes = true;
  int record_length = 0;  // 0: the widths' sum plus the deletion byte
};

inline void put_u16(std::string* b, size_t at, unsigned v) {
  (*b)[at] = static_cast<char>(v & 0xFF);
  (*b)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void put_u32(std::string* b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The whole file: header, descriptors (each with its offset in the record
// at bytes 12..15, as FoxPro writes it), 0x0D, the records and 0x1A.
// Numbers (N, F) are right-aligned, everything else left-aligned.
inline std::string table_bytes(const std::vector<Field>& fields, const std::vector<Row>& rows,
                               const Layout& layout = {}) {
  int record_length = 1;
  for (const Field& f : fields) record_length += f.width;
  if (layout.record_length > 0) record_length = layout.record_length;
  const size_t header_length = 32 + 32 * fields.size() + 1;
  std::string b(header_length, '\0');
  b[0] = static_cast<char>(layout.version);
  b[1] = 126;  // 2026-01-02
  b[2] = 1;
  b[3] = 2;
  put_u32(&b, 4, static_cast<uint32_t>(rows.size()));
  put_u16(&b, 8, static_cast<unsigned>(header_length));
  put_u16(&b, 10, static_cast<unsigned>(record_length));
  b[29] = static_cast<char>(layout.language);
  int offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    const size_t d = 32 + 32 * i;
    for (size_t n = 0; n < 11; ++n)
      b[d + n] = n < f.name.size() ? f.name[n] : (layout.blank_padded_names ? ' ' : '\0');
    b[d + 11] = f.type;
    put_u32(&b, d + 12, static_cast<uint32_t>(offset));
    b[d + 16] = static_cast<char>(f.width & 0xFF);
    const bool wide = f.type == 'C' && f.width > 255 && layout.wide_widths_in_two_bytes;
    b[d + 17] = static_cast<char>(wide ? f.width >> 8 : f.decimals);
    offset += f.width;
  }
  b[header_length - 1] = 0x0D;
  for (const Row& row : rows) {
    std::string record(1, row.deleted ? '*' : ' ');
    for (size_t i = 0; i < fields.size(); ++i) {
      const auto width = static_cast<size_t>(fields[i].width);
      std::string v = i < row.values.size() ? row.values[i].substr(0, width) : std::string();
      const bool number = fields[i].type == 'N' || fields[i].type == 'F';
      record += number ? std::string(width - v.size(), ' ') + v : v + std::string(width - v.size(), ' ');
    }
    record.resize(static_cast<size_t>(record_length), ' ');
    b += record;
  }
  b.push_back('\x1A');
  return b;
}

}  // namespace foreign_dbf
