// One dBASE III table file: its header, field descriptors and fixed-length
// records. Knows nothing of indexes, buffers or selection.
//
// Layout (little-endian):
//   header   0 version (0x03), 1..3 date of last update (year - 1900, month,
//            day), 4..7 record count, 8..9 header length, 10..11 record
//            length, 29 language (code page) mark
//   fields   32 bytes each from byte 32: 0..10 name (0x00-padded), 11 type,
//            16 width, 17 decimals (for a C field the width's high byte in
//            some programs' tables); the list ends with 0x0D
//   records  from the header length on; byte 0 is ' ' (live) or '*' (deleted)
//   end      0x1A after the last record (optional when reading)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/file_system.h"
#include "xbase/status.h"
#include "xbase/table_types.h"

namespace xbase {

struct DbfField {
  std::string name;  // upper case as stored
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;  // in the record, after the deletion byte
};

class DbfTable {
 public:
  // Reads and checks the header of an existing table.
  static Status open(FileSystem& fs, const std::string& path, bool writable, std::unique_ptr<DbfTable>* out);
  // Writes a new table with no records (an old file of that name is emptied).
  static Status create(FileSystem& fs, const std::string& path, unsigned mode, const std::vector<FieldSpec>& fields,
                       DbfDate today, std::unique_ptr<DbfTable>* out);

  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;
  ~DbfTable();

  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }
  const std::vector<DbfField>& fields() const { return fields_; }
  // The field's position in fields(), or -1; the name compared in upper case.
  int field_index(std::string_view name) const;
  int32_t record_count() const { return record_count_; }
  int record_length() const { return record_length_; }
  int header_length() const { return header_length_; }
  int version() const { return version_; }
  // Header byte 29: the code page as some programs mark it (0 unmarked).
  int language() const { return language_; }
  DbfDate last_update() const { return last_update_; }
  // The date written into the header by the next change.
  void set_today(DbfDate today) { today_ = today; }

  // Record numbers count from 1; the record includes its deletion byte.
  Status read_record(int32_t record_number, std::string* record) const;
  // Records first .. first + count - 1 in one read, one after another.
  Status read_records(int32_t first, int32_t count, std::string* records) const;
  Status write_record(int32_t record_number, std::string_view record);
  // Whole records from record `first` on, in one write.
  Status write_records(int32_t first, std::string_view records);
  // Sets the record's deletion byte to '*', as every xBase program marks a
  // deleted record; the rest of the record is left as it is.
  Status mark_deleted(int32_t record_number);
  // Writes the record and the end byte, then the new count into the header
  // (in batches: see batch_appends).
  Status append_record(std::string_view record, int32_t* record_number);
  // Appends kept in memory and written a batch at a time, a large write
  // each and the count once with it, for a table that no other program
  // opens before it is whole (a new table under a temporary name): on a
  // network file system every write is a round trip to the servers. Reads
  // and rewrites see them as on disk; flush() writes them out.
  void batch_appends() { batched_ = true; }
  // Writes the header when the table was changed since it was opened, and
  // the records kept by batch_appends.
  Status flush();

 private:
  DbfTable() = default;
  Status write_header_counts();
  Status need_writable() const;
  // The records kept by batch_appends written after the ones on disk, then
  // the count; on a failure they are dropped and the count is the disk's.
  Status write_pending();

  std::unique_ptr<File> file_;
  std::string path_;
  bool writable_ = false;
  bool changed_ = false;  // a record was rewritten: the date is due
  int version_ = 3;
  int language_ = 0;
  DbfDate last_update_;
  DbfDate today_;
  int32_t record_count_ = 0;
  bool batched_ = false;
  std::string pending_;        // appended records not yet written (batch_appends)
  int32_t written_count_ = 0;  // the records on disk; record_count_ counts pending_ too
  int header_length_ = 0;
  int record_length_ = 0;
  std::vector<DbfField> fields_;
};

}  // namespace xbase
