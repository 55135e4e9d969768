#include "xbase/dbf_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

#include "xbase/byte_order.h"

namespace xbase {

namespace {

constexpr int kHeaderSize = 32;      // the fixed part of the header
constexpr int kDescriptorSize = 32;  // one field descriptor
constexpr int kNameSize = 11;        // descriptor bytes 0..10
constexpr int kTypeAt = 11;
constexpr int kWidthAt = 16;
constexpr int kDecimalsAt = 17;
constexpr int kCountAt = 4;           // header bytes 4..7
constexpr int kHeaderLengthAt = 8;    // header bytes 8..9
constexpr int kRecordLengthAt = 10;   // header bytes 10..11
constexpr int kLanguageAt = 29;       // the code page's mark, for other readers
constexpr unsigned char kVersion = 0x03;
constexpr unsigned char kFieldsEnd = 0x0D;
constexpr unsigned char kFileEnd = 0x1A;
constexpr int kMaxNameLength = 10;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string record_detail(int32_t record_number) { return "Record: " + std::to_string(record_number); }

// Why a field of a new table cannot be made, or "" when it can.
std::string field_fault(const FieldSpec& f) {
  if (f.name.empty() || f.name.size() > kMaxNameLength) return "bad field name";
  for (char c : f.name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return "bad field name";
  }
  int w = f.width, d = f.decimals;
  switch (std::toupper(static_cast<unsigned char>(f.type))) {
    case 'C': return (w >= 1 && w <= 255 && d == 0) ? "" : "bad width";
    case 'N': return (w >= 1 && w <= 20 && d >= 0 && (d == 0 || d <= w - 2)) ? "" : "bad width";
    case 'L': return (w == 1 && d == 0) ? "" : "bad width";
    case 'D': return (w == 8 && d == 0) ? "" : "bad width";
    case 'M': return (w == 10 && d == 0) ? "" : "bad width";
    default: return "bad field type";
  }
}

// Version bytes of tables laid out as dBASE III ones (header, 32-byte
// descriptors ending in 0x0D, fixed records): dBASE III and IV, with or
// without memo (the low bits 3), and FoxPro 2 with memo. The memo flags
// matter only to memo files, which the kit never reads.
bool has_dbase3_layout(unsigned char version) { return (version & 0x07) == kVersion || version == 0xF5; }

std::string version_text(unsigned char version) {
  const char* format = nullptr;
  switch (version) {
    case 0x02: format = "FoxBASE"; break;
    case 0x04: case 0x8C: format = "dBASE 7"; break;
    case 0x30: case 0x31: case 0x32: format = "Visual FoxPro"; break;
  }
  char text[80];
  std::snprintf(text, sizeof text, "version byte 0x%02X%s%s%s", version, format ? " (" : "", format ? format : "",
                format ? ")" : "");
  return text;
}

// One descriptor as stored. Some writers pad the name with blanks instead
// of zero bytes; other readers take such names, and so do we. The width of
// a character field may go on in the decimals byte (settle_widths).
DbfField read_descriptor(const unsigned char* d) {
  DbfField f;
  int n = 0;
  while (n < kNameSize && d[n] != 0) ++n;
  while (n > 0 && d[n - 1] == ' ') --n;
  f.name = upper(std::string_view(reinterpret_cast<const char*>(d), static_cast<size_t>(n)));
  f.type = static_cast<char>(std::toupper(d[kTypeAt]));
  f.width = d[kWidthAt];
  f.decimals = d[kDecimalsAt];
  return f;
}

// Several xBase programs store a character field wider than 255 with the
// high byte of its width in the decimals byte (C(300) as 44 and 1). That
// reading is taken when the widths then add up to the header's record
// length, the single byte when they add up that way; a table that adds up
// neither way is damaged. Then the offsets follow from the widths.
Status settle_widths(const std::string& path, int record_length, std::vector<DbfField>* fields) {
  int64_t narrow = 1, wide = 1;  // the deletion byte first
  for (const DbfField& f : *fields) {
    narrow += f.width;
    wide += f.type == 'C' ? f.width + 256 * f.decimals : f.width;
  }
  if (wide == record_length && wide != narrow) {
    for (DbfField& f : *fields) {
      if (f.type != 'C') continue;
      f.width += 256 * f.decimals;
      f.decimals = 0;
    }
  } else if (narrow != record_length) {
    return Status::error(kErrorCorruptTable, path,
                         "the fields take " + std::to_string(narrow) + " bytes, the header's record " +
                             std::to_string(record_length));
  }
  int offset = 1;
  for (DbfField& f : *fields) {
    f.offset = offset;
    offset += f.width;
  }
  return Status::ok();
}

}  // namespace

// The records batch_appends keeps before it writes them out.
constexpr size_t kAppendBatchBytes = 1 << 20;

DbfTable::~DbfTable() {
  // A table closed by the kit has been flushed; this is for one that is not.
  if (!pending_.empty()) write_pending();
}

Status DbfTable::open(FileSystem& fs, const std::string& path, bool writable, std::unique_ptr<DbfTable>* out) {
  std::unique_ptr<File> file = open_fresh(fs, path, writable);
  if (!file) return Status::error(kErrorOpen, path, "");
  uint64_t size = 0;
  if (!file->size(&size)) return Status::error(kErrorRead, path, "");
  if (size < kHeaderSize + 1) return Status::error(kErrorNotTable, path, "file shorter than a table header");
  unsigned char head[kHeaderSize];
  if (!file->read_at(0, head, kHeaderSize)) return Status::error(kErrorRead, path, "");
  if (!has_dbase3_layout(head[0])) return Status::error(kErrorUnsupportedTable, path, version_text(head[0]));
  int header_length = get_u16(head + kHeaderLengthAt);
  int record_length = get_u16(head + kRecordLengthAt);
  uint32_t count = get_u32(head + kCountAt);
  if (header_length < kHeaderSize + 1) return Status::error(kErrorCorruptTable, path, "header length too small");
  if (static_cast<uint64_t>(header_length) > size)
    return Status::error(kErrorCorruptTable, path, "header longer than the file");
  if (record_length < 1) return Status::error(kErrorCorruptTable, path, "record length 0");

  std::string header(static_cast<size_t>(header_length), '\0');
  if (!file->read_at(0, header.data(), header.size())) return Status::error(kErrorRead, path, "");
  const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());

  std::vector<DbfField> fields;
  int at = kHeaderSize;
  bool ended = false;
  while (at < header_length) {
    if (bytes[at] == kFieldsEnd) {
      ended = true;
      break;
    }
    if (at + kDescriptorSize > header_length) break;
    fields.push_back(read_descriptor(bytes + at));
    at += kDescriptorSize;
  }
  if (!ended) return Status::error(kErrorCorruptTable, path, "field list has no end mark");
  if (fields.empty()) return Status::error(kErrorNotTable, path, "no fields");
  Status widths = settle_widths(path, record_length, &fields);
  if (!widths.is_ok()) return widths;
  if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
      static_cast<uint64_t>(header_length) + static_cast<uint64_t>(count) * static_cast<uint64_t>(record_length) >
          size)
    return Status::error(kErrorCorruptTable, path, "record count larger than the file");

  std::unique_ptr<DbfTable> table(new DbfTable());
  table->file_ = std::move(file);
  table->path_ = path;
  table->writable_ = writable;
  table->version_ = head[0];
  table->language_ = head[kLanguageAt];
  table->last_update_ = DbfDate{1900 + head[1], head[2], head[3]};
  table->today_ = table->last_update_;
  table->record_count_ = static_cast<int32_t>(count);
  table->written_count_ = table->record_count_;
  table->header_length_ = header_length;
  table->record_length_ = record_length;
  table->fields_ = std::move(fields);
  *out = std::move(table);
  return Status::ok();
}

Status DbfTable::create(FileSystem& fs, const std::string& path, unsigned mode, const std::vector<FieldSpec>& fields,
                        DbfDate today, std::unique_ptr<DbfTable>* out) {
  if (fields.empty()) return Status::error(kErrorCreate, path, "no fields");
  std::vector<DbfField> made;
  int offset = 1;
  for (const FieldSpec& spec : fields) {
    std::string fault = field_fault(spec);
    std::string name = upper(spec.name);
    if (fault.empty()) {
      for (const DbfField& f : made)
        if (f.name == name) fault = "field named twice";
    }
    if (!fault.empty()) return Status::error(kErrorCreate, path, "field " + name + ": " + fault);
    DbfField f{name, static_cast<char>(std::toupper(static_cast<unsigned char>(spec.type))), spec.width,
               spec.decimals, offset};
    offset += spec.width;
    made.push_back(std::move(f));
  }
  const int record_length = offset;
  // The terminator is followed by one 0x00 byte, as other engines write it.
  const size_t header_length = kHeaderSize + kDescriptorSize * made.size() + 2;
  if (record_length > 0xFFFF || header_length > 0xFFFF) return Status::error(kErrorCreate, path, "too many fields");

  std::string image(header_length + 1, '\0');
  auto* b = reinterpret_cast<unsigned char*>(image.data());
  b[0] = kVersion;
  b[1] = static_cast<unsigned char>(today.year - 1900);
  b[2] = static_cast<unsigned char>(today.month);
  b[3] = static_cast<unsigned char>(today.day);
  put_u32(b + kCountAt, 0);
  put_u16(b + kHeaderLengthAt, static_cast<uint16_t>(header_length));
  put_u16(b + kRecordLengthAt, static_cast<uint16_t>(record_length));
  for (size_t i = 0; i < made.size(); ++i) {
    unsigned char* d = b + kHeaderSize + kDescriptorSize * i;
    for (size_t n = 0; n < made[i].name.size(); ++n) d[n] = static_cast<unsigned char>(made[i].name[n]);
    d[kTypeAt] = static_cast<unsigned char>(made[i].type);
    d[kWidthAt] = static_cast<unsigned char>(made[i].width);
    d[kDecimalsAt] = static_cast<unsigned char>(made[i].decimals);
  }
  b[header_length - 2] = kFieldsEnd;
  b[header_length] = kFileEnd;

  // Written beside its final name and renamed over it: a creation that
  // fails or is cut short leaves the old file as it was, never a file
  // without a whole header. A replaced file keeps its permission bits.
  const std::string temp = path + ".new";
  unsigned old_mode = 0;
  const bool replacing = fs.mode_of(path, &old_mode);
  std::unique_ptr<File> file = create_fresh(fs, temp, mode);
  if (!file) return Status::error(kErrorCreate, temp, "");
  if (replacing) fs.set_mode(temp, old_mode);
  Status s;
  if (!file->write_at(0, image.data(), image.size()))
    s = Status::error(kErrorWrite, temp, "");
  else if (!file->sync())
    s = Status::error(kErrorWrite, temp, "flush failed");
  else if (!rename_durably(fs, temp, path))
    s = Status::error(kErrorWrite, path, "cannot replace the file");
  if (!s.is_ok()) {
    file.reset();
    fs.remove(temp);
    return s;
  }

  std::unique_ptr<DbfTable> table(new DbfTable());
  table->file_ = std::move(file);
  table->path_ = path;
  table->writable_ = true;
  table->last_update_ = today;
  table->today_ = today;
  table->header_length_ = static_cast<int>(header_length);
  table->record_length_ = record_length;
  table->fields_ = std::move(made);
  *out = std::move(table);
  return Status::ok();
}

int DbfTable::field_index(std::string_view name) const {
  std::string wanted = upper(name);
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == wanted) return static_cast<int>(i);
  return -1;
}

Status DbfTable::read_record(int32_t record_number, std::string* record) const {
  return read_records(record_number, 1, record);
}

Status DbfTable::read_records(int32_t first, int32_t count, std::string* records) const {
  if (first < 1 || count < 0 || first > record_count_ || count > record_count_ - first + 1)
    return Status::error(kErrorRead, {path_, record_detail(first)});
  const auto length = static_cast<size_t>(record_length_);
  records->resize(static_cast<size_t>(count) * length);
  // Those on disk read at once, those kept by batch_appends copied.
  const int32_t on_disk = std::max(0, std::min(count, written_count_ - first + 1));
  uint64_t at = static_cast<uint64_t>(header_length_) + static_cast<uint64_t>(first - 1) * record_length_;
  if (on_disk > 0 && !file_->read_at(at, records->data(), static_cast<size_t>(on_disk) * length))
    return Status::error(kErrorRead, {path_, record_detail(first)});
  if (on_disk < count) {
    const size_t kept = static_cast<size_t>(first + on_disk - 1 - written_count_) * length;
    pending_.copy(records->data() + static_cast<size_t>(on_disk) * length, static_cast<size_t>(count - on_disk) * length,
                  kept);
  }
  return Status::ok();
}

Status DbfTable::need_writable() const {
  if (!writable_) return Status::error(kErrorWrite, path_, "file opened for reading only");
  return Status::ok();
}

Status DbfTable::write_record(int32_t record_number, std::string_view record) {
  if (record.size() != static_cast<size_t>(record_length_))
    return Status::error(kErrorWrite, {path_, record_detail(record_number)});
  return write_records(record_number, record);
}

Status DbfTable::write_records(int32_t first, std::string_view records) {
  Status s = need_writable();
  if (!s.is_ok()) return s;
  const auto length = static_cast<size_t>(record_length_);
  const size_t count = records.size() / length;
  if (first < 1 || first > record_count_ || count == 0 || records.size() % length != 0 ||
      count > static_cast<size_t>(record_count_ - first + 1))
    return Status::error(kErrorWrite, {path_, record_detail(first)});
  const int32_t on_disk = std::max(0, std::min(static_cast<int32_t>(count), written_count_ - first + 1));
  const size_t disk_bytes = static_cast<size_t>(on_disk) * length;
  uint64_t at = static_cast<uint64_t>(header_length_) + static_cast<uint64_t>(first - 1) * record_length_;
  if (on_disk > 0 && !file_->write_at(at, records.data(), disk_bytes))
    return Status::error(kErrorWrite, {path_, record_detail(first)});
  if (disk_bytes < records.size()) {
    const size_t kept = static_cast<size_t>(first + on_disk - 1 - written_count_) * length;
    pending_.replace(kept, records.size() - disk_bytes, records.substr(disk_bytes));
  }
  changed_ = true;
  return Status::ok();
}

Status DbfTable::mark_deleted(int32_t record_number) {
  Status s = need_writable();
  if (!s.is_ok()) return s;
  if (record_number < 1 || record_number > record_count_)
    return Status::error(kErrorWrite, {path_, record_detail(record_number)});
  if (record_number > written_count_) {  // kept by batch_appends
    pending_[static_cast<size_t>(record_number - written_count_ - 1) * static_cast<size_t>(record_length_)] = '*';
  } else {
    const uint64_t at =
        static_cast<uint64_t>(header_length_) + static_cast<uint64_t>(record_number - 1) * record_length_;
    if (!file_->write_at(at, "*", 1)) return Status::error(kErrorWrite, {path_, record_detail(record_number)});
  }
  changed_ = true;
  return Status::ok();
}

Status DbfTable::append_record(std::string_view record, int32_t* record_number) {
  Status s = need_writable();
  if (!s.is_ok()) return s;
  if (record.size() != static_cast<size_t>(record_length_) || record_count_ == std::numeric_limits<int32_t>::max())
    return Status::error(kErrorWrite, path_, "record does not fit the table");
  if (batched_) {
    pending_.append(record);
    ++record_count_;
    *record_number = record_count_;
    if (pending_.size() < kAppendBatchBytes) return Status::ok();
    s = write_pending();
    if (!s.is_ok()) *record_number = 0;
    return s;
  }
  std::string image(record);
  image.push_back(static_cast<char>(kFileEnd));
  uint64_t at = static_cast<uint64_t>(header_length_) + static_cast<uint64_t>(record_count_) * record_length_;
  if (!file_->write_at(at, image.data(), image.size()))
    return Status::error(kErrorWrite, {path_, record_detail(record_count_ + 1)});
  // The record is on disk before the count that makes it part of the table.
  ++record_count_;
  s = write_header_counts();
  if (!s.is_ok()) {
    --record_count_;
    return s;
  }
  written_count_ = record_count_;
  *record_number = record_count_;
  return Status::ok();
}

Status DbfTable::write_header_counts() {
  unsigned char b[7];  // header bytes 1..7: the date and the record count
  b[0] = static_cast<unsigned char>(today_.year - 1900);
  b[1] = static_cast<unsigned char>(today_.month);
  b[2] = static_cast<unsigned char>(today_.day);
  put_u32(b + 3, static_cast<uint32_t>(record_count_));
  if (!file_->write_at(1, b, sizeof b)) return Status::error(kErrorWrite, path_, "table header");
  last_update_ = today_;
  changed_ = false;
  return Status::ok();
}

Status DbfTable::write_pending() {
  if (pending_.empty()) return Status::ok();
  std::string image;
  image.swap(pending_);
  image.push_back(static_cast<char>(kFileEnd));
  const int32_t first = written_count_ + 1;
  const uint64_t at = static_cast<uint64_t>(header_length_) + static_cast<uint64_t>(written_count_) * record_length_;
  Status s;
  if (!file_->write_at(at, image.data(), image.size()))
    s = Status::error(kErrorWrite, {path_, record_detail(first)});
  else
    s = write_header_counts();
  if (!s.is_ok()) {
    record_count_ = written_count_;
    return s;
  }
  written_count_ = record_count_;
  return Status::ok();
}

Status DbfTable::flush() {
  Status s = write_pending();
  if (!s.is_ok() || !changed_) return s;
  return write_header_counts();
}

}  // namespace xbase
