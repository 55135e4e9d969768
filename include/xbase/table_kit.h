// The table kit as the game uses it: several open dBASE III tables, one of
// them selected, each with a record buffer, attached NTX indexes (the one
// opened or created last controls the order), and record filters.
//
// Every operation that fails reports through the kit's Reporter and returns
// a negative result (or leaves the state as it stands; a move in index order
// that fails leaves the table at its end, so that every walk ends); callers
// that follow the game's rules test files with file_exists before opening
// them. Error numbers and texts are in kit_errors.h; file names are found in
// any case (resolve_file_name); a file that is written anew keeps the exact
// name it has, and only a new file gets an upper-case name (name_for_writing
// decides it for every path).
//
// Files are opened for reading and writing (for reading only when that is
// all the file allows, or with KitOptions::read_only); a table is written
// only when a record changes, an index only where an entry changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/file_system.h"
#include "xbase/reporter.h"
#include "xbase/table_types.h"

namespace xbase {

class TableKit;

// A filter rejects the record in the selected table's buffer by returning
// true; table_top and table_skip pass over rejected records.
using RecordFilter = bool (*)(const TableKit& kit);

// Results of the seeks.
enum SeekResult : int {
  kSeekFound = 0,     // the key found equals the one given
  kSeekPartial = 1,   // a shorter text matched the beginning of the key found
  kSeekGreater = 2,   // not found; standing on the next greater key
  kSeekEnd = 3,       // not found and no greater key; standing at end of file
};

// Handles are small positive integers; 0 means none; negative means failure.
using TableHandle = int;
using FieldHandle = int;
using IndexHandle = int;

class FileSystem;
class DbfTable;
class NtxIndex;
class Status;
struct DbfField;
struct OpenTable;

// How a kit reaches the disk and the clock; the defaults serve the program.
struct KitOptions {
  FileSystem* file_system = nullptr;  // the real disk when null
  bool read_only = false;             // open every file for reading only (tools)
  DbfDate (*today)() = nullptr;       // date for table headers; the local date when null
};

class TableKit {
 public:
  explicit TableKit(Reporter& reporter);
  TableKit(Reporter& reporter, const KitOptions& options);
  ~TableKit();
  TableKit(const TableKit&) = delete;
  TableKit& operator=(const TableKit&) = delete;

  void table_kit_init();

  // The kit's way to the disk: programs that look for files as the kit does
  // (file_exists, file_identity, ...) ask it too, so tests reach every file
  // operation through KitOptions::file_system.
  FileSystem& file_system() const;

  TableHandle table_open(const std::string& path);
  TableHandle table_select(TableHandle table);  // returns the previous one
  TableHandle table_selected() const;
  void table_close();
  void table_close_all();

  FieldHandle table_field(std::string_view name);
  // Whether the selected table has the field, asked without a report.
  bool table_has_field(std::string_view name) const;
  std::string table_get_text(FieldHandle field) const;
  int32_t table_get_number(FieldHandle field) const;
  void table_put_number(FieldHandle field, int32_t value);
  // Writes text left-aligned, blank-padded or cut to the field's width
  // (used by the tools; the game writes numbers only).
  void table_put_text(FieldHandle field, std::string_view text);
  // Blanks the selected table's record buffer (a fresh record to append).
  void table_blank_record();

  void table_top();
  void table_skip(int n);
  void table_top_unfiltered();
  void table_skip_unfiltered(int n);
  bool table_eof() const;
  void table_go(int32_t record_number);
  int32_t table_record_number() const;
  int32_t table_record_count() const;

  int table_seek_number(int32_t value);
  int table_seek_text(std::string_view text);

  void table_write_record(int32_t record_number);
  void table_append();

  // For every record that passes the filters, in record order, the number
  // next() gives is put into the field and the record written, as a walk of
  // table_top, table_put_number, table_write_record and table_skip(1) would;
  // the table is left at its end. With no index attached the records are
  // read and written in large blocks, so no one else may write the table
  // meanwhile (the caller holds the folder's lock). A failed write is
  // reported with its record, as table_write_record reports it; a block
  // that cannot be read is reported once and ends the walk there.
  void table_renumber(FieldHandle field, const std::function<int32_t()>& next);

  // kInBatches: the table is written whole before any other program opens
  // it (under a temporary name), so its appends go out a batch at a time
  // (DbfTable::batch_appends), by the close at the latest.
  enum class Appends { kEachAtOnce, kInBatches };
  TableHandle table_create(const std::string& path, const std::vector<FieldSpec>& fields,
                           Appends appends = Appends::kEachAtOnce);

  IndexHandle index_create(const std::string& path, const std::string& key_expression);
  IndexHandle index_open(const std::string& path);
  void index_close(IndexHandle index);
  // An index that no longer fits its table (its key field is about to be
  // rewritten, or the table made anew): closed if open, and emptied where
  // it lies rather than removed, so that the index built next gets its
  // exact name and a change cut short leaves no stale index behind, only an
  // empty file that index_exists counts as missing.
  void index_discard(const std::string& path);

  void table_set_filter(RecordFilter filter);

  // The selected table's record buffer, deletion byte first (empty when no
  // table is selected).
  std::string_view record_buffer() const;

  Reporter& reporter() { return reporter_; }

  // The date the kit writes into the headers of the tables it changes.
  DbfDate today() const;

  // The files behind open handles, for tools and checks (nullptr when not open).
  const DbfTable* table_file(TableHandle table) const;
  const NtxIndex* index_file(IndexHandle index) const;

 private:
  struct State;

  void report(const Status& status);
  void report_memory_error();
  OpenTable* find_table(TableHandle handle) const;
  OpenTable* selected_table();  // reports when no table is selected
  TableHandle add_open_table(std::unique_ptr<DbfTable> dbf, const std::string& identity);
  void close_table(TableHandle handle);
  bool resolve_field(FieldHandle field, OpenTable** table, const DbfField** info) const;
  void put_field(FieldHandle field, const std::string& text);
  void set_eof(OpenTable& t);
  bool load_record(OpenTable& t, int32_t record_number);
  bool write_back(OpenTable& t);
  bool store_record(OpenTable& t, int32_t record_number);
  void append_buffer(OpenTable& t);
  void renumber_block(OpenTable& t, const DbfField& field, int32_t first, std::string& block,
                      const std::function<int32_t()>& next);
  bool passes_filters(OpenTable& t) const;
  void top(bool filtered);
  void skip(int n, bool filtered);
  bool step_filtered(OpenTable& t, int direction);
  bool first_passing(OpenTable& t);
  bool move_first(OpenTable& t);
  bool move_step(OpenTable& t, int direction, bool* moved);
  bool stop_at_end(OpenTable& t);
  bool move_first_in_record_order(OpenTable& t);
  bool move_step_in_record_order(OpenTable& t, int direction, bool* moved);
  void forget_position(OpenTable& t);
  void detach_indexes(OpenTable& t);
  NtxIndex* controlling_index(OpenTable& t);
  bool position_cursor(OpenTable& t, NtxIndex& index);
  bool land_on_cursor(OpenTable& t);
  NtxIndex* index_for_seek(OpenTable** table);
  int seek_key(OpenTable& t, NtxIndex& index, const std::string& key, bool shorter);
  bool find_index(IndexHandle handle, OpenTable** owner, size_t* position) const;
  void close_index_named(const std::string& identity);

  Reporter& reporter_;
  std::unique_ptr<State> state_;
};

// The game's filter: true when the selected table's record carries the
// dBASE deletion mark '*'.
bool record_is_deleted(const TableKit& kit);

// The lookups below ask `fs` (the kit's is TableKit::file_system()); without
// it, the real disk.

// True when a regular file of that path exists, the last path component
// matched in any case (see resolve_file_name).
bool file_exists(const std::string& path, FileSystem& fs);

// True when an index file of that path (".NTX" added when there is no
// extension) exists, found as file_exists finds it, and is not empty: an
// index emptied by index_discard whose rebuild never came is built anew, as
// a missing one is, under its own name.
bool index_exists(const std::string& path, FileSystem& fs);

// The path as given when it names an existing file, else its last component
// upper-cased, else any case-insensitive match of the last component in its
// folder; empty when none exists. Data files come from DOS disks in any case.
std::string resolve_file_name(const std::string& path, FileSystem& fs);

// The text without its trailing blanks (character 32 only).
std::string strip_trailing_blanks(std::string_view text);

}  // namespace xbase
