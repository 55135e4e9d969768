// The kit's tables, records and moves. Index operations are in kit_indexes.cpp.
#include "xbase/table_kit.h"

#include <cctype>
#include <ctime>
#include <new>

#include "xbase/file_names.h"
#include "xbase/kit_state.h"
#include "xbase/number_text.h"

namespace xbase {

namespace {

constexpr unsigned kNewFileMode = 0666;  // lowered by the umask

DbfDate local_date() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2 and becomes
  // 2024 and 3.
  return DbfDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace

TableKit::TableKit(Reporter& reporter) : TableKit(reporter, KitOptions()) {}

TableKit::TableKit(Reporter& reporter, const KitOptions& options)
    : reporter_(reporter), state_(std::make_unique<State>()) {
  state_->options = options;
  // Only the address of a caller's file system is kept, so it has to outlive the kit: the
  // destructor still writes and flushes through it.
  state_->fs = options.file_system != nullptr ? options.file_system : &state_->disk;
}

TableKit::~TableKit() {
  // Whatever is still open is closed as table_close_all would.
  table_close_all();
}

FileSystem& TableKit::file_system() const { return *state_->fs; }

void TableKit::table_kit_init() {}

void TableKit::report(const Status& status) {
  KitError error;
  error.number = status.number();
  error.text = kit_error_text(status.number());
  error.details = status.details();
  if (status.number() == kErrorMemory)
    reporter_.report_fatal(error);
  else
    reporter_.report(error);
}

void TableKit::report_memory_error() { report(Status::error(kErrorMemory, {})); }

DbfDate TableKit::today() const {
  return state_->options.today != nullptr ? state_->options.today() : local_date();
}

// Null when no open table has the handle. Handles come from a counter that goes on after a close,
// so an old handle does not find a newer table.
OpenTable* TableKit::find_table(TableHandle handle) const {
  for (auto& t : state_->tables)
    if (t->handle == handle) return t.get();
  return nullptr;
}

// For calls that need a table: the error is reported here, and callers just return on null.
// Queries such as table_eof use find_table instead and stay silent.
OpenTable* TableKit::selected_table() {
  OpenTable* t = find_table(state_->selected);
  if (t == nullptr) report(Status::error(kErrorBadHandle, {}));
  return t;
}

// A new table starts at its end, not on its first record: with 20 records the number is 21 and the
// buffer is blank. The caller has to move before reading fields.
TableHandle TableKit::add_open_table(std::unique_ptr<DbfTable> dbf, const std::string& identity) {
  auto t = std::make_unique<OpenTable>();
  t->handle = state_->next_table++;
  t->identity = identity;
  t->record.assign(static_cast<size_t>(dbf->record_length()), ' ');
  t->record_number = dbf->record_count() + 1;
  t->eof = true;
  dbf->set_today(today());
  // The length, the count and the date are dealt with above because dbf is null after this move.
  t->dbf = std::move(dbf);
  TableHandle handle = t->handle;
  state_->tables.push_back(std::move(t));
  state_->selected = handle;
  return handle;
}

TableHandle TableKit::table_open(const std::string& path) {
  try {
    std::string name = with_default_extension(path, ".DBF");
    std::string found = resolve_file_name(name, *state_->fs);
    if (found.empty()) {
      report(Status::error(kErrorOpen, name, "file not found"));
      return -1;
    }
    // Paths that lead to the same identity share one open table. Opening it again only selects it;
    // its record, position and filters stay as they are.
    std::string identity = real_path_of(found);
    for (auto& t : state_->tables) {
      if (t->identity == identity) {
        state_->selected = t->handle;
        return t->handle;
      }
    }
    std::unique_ptr<DbfTable> dbf;
    bool writable = !state_->options.read_only;
    Status s = DbfTable::open(*state_->fs, found, writable, &dbf);
    // A file we may not change can still be read.
    if (s.number() == kErrorOpen && writable) s = DbfTable::open(*state_->fs, found, false, &dbf);
    if (!s.is_ok()) {
      report(s);
      return -1;
    }
    return add_open_table(std::move(dbf), identity);
  } catch (const std::bad_alloc&) {
    report_memory_error();
    return -1;
  }
}

TableHandle TableKit::table_create(const std::string& path, const std::vector<FieldSpec>& fields, Appends appends) {
  try {
    std::string name = with_default_extension(path, ".DBF");
    if (state_->options.read_only) {
      report(Status::error(kErrorCreate, name, "files opened for reading only"));
      return -1;
    }
    std::string target = name_for_writing(name, *state_->fs);
    // A table still open on the target is closed first, so its pending record and its flush reach
    // the old file and not the one that replaces it.
    std::string identity = real_path_of(target);
    for (auto& t : state_->tables) {
      if (t->identity == identity) {
        close_table(t->handle);
        // close_table has erased an element of the vector this loop runs over, so the loop must
        // not go on.
        break;
      }
    }
    unsigned mode = kNewFileMode;
    state_->fs->mode_of(target, &mode);  // a replaced file keeps its mode
    std::unique_ptr<DbfTable> dbf;
    Status s = DbfTable::create(*state_->fs, target, mode, fields, today(), &dbf);
    if (!s.is_ok()) {
      report(s);
      return -1;
    }
    if (appends == Appends::kInBatches) dbf->batch_appends();
    // The identity is taken again now that the file exists; the one above may have been taken
    // before there was a file.
    return add_open_table(std::move(dbf), real_path_of(target));
  } catch (const std::bad_alloc&) {
    report_memory_error();
    return -1;
  }
}

// Returns the earlier selection even when the handle is unknown and nothing changes, so a caller
// can select a table, work on it and pass the result back to restore.
TableHandle TableKit::table_select(TableHandle table) {
  TableHandle previous = state_->selected;
  if (find_table(table) != nullptr) state_->selected = table;
  return previous;
}

TableHandle TableKit::table_selected() const { return state_->selected; }

void TableKit::close_table(TableHandle handle) {
  OpenTable* t = find_table(handle);
  if (t == nullptr) return;
  // The pending record goes out first, so that the flush below covers it. A failed flush is
  // reported, but the table is closed all the same.
  write_back(*t);
  detach_indexes(*t);
  Status s = t->dbf->flush();
  if (!s.is_ok()) report(s);
  // A field handle is a position in this list plus one. Erasing entries would renumber the handles
  // of other tables, so entries of the closed table only lose their table.
  for (size_t i = 0; i < state_->fields.size(); ++i)
    if (state_->fields[i].first == handle) state_->fields[i].first = 0;
  for (auto it = state_->tables.begin(); it != state_->tables.end(); ++it) {
    if ((*it)->handle == handle) {
      // This destroys the OpenTable, so t is not to be used from here on.
      state_->tables.erase(it);
      break;
    }
  }
  // If the closed table was selected, the most recently opened of the rest takes over: with 1, 2
  // and 3 open, closing 3 selects 2. Closing another table leaves the selection alone.
  if (state_->selected == handle)
    state_->selected = state_->tables.empty() ? 0 : state_->tables.back()->handle;
}

void TableKit::table_close() {
  try {
    close_table(state_->selected);
  } catch (const std::bad_alloc&) {
    report_memory_error();
  }
}

void TableKit::table_close_all() {
  try {
    while (!state_->tables.empty()) close_table(state_->tables.back()->handle);
  } catch (const std::bad_alloc&) {
    report_memory_error();
  }
}

FieldHandle TableKit::table_field(std::string_view name) {
  OpenTable* t = selected_table();
  if (t == nullptr) return -1;
  int index = t->dbf->field_index(name);
  if (index < 0) {
    report(Status::error(kErrorNoField, {std::string(name), t->dbf->path()}));
    return -1;
  }
  // Asking again for the same field of the same table gives the same handle: the first field asked
  // for gets 1, the next 2, and the first again 1.
  for (size_t i = 0; i < state_->fields.size(); ++i)
    if (state_->fields[i] == std::make_pair(t->handle, index)) return static_cast<FieldHandle>(i + 1);
  state_->fields.emplace_back(t->handle, index);
  return static_cast<FieldHandle>(state_->fields.size());
}

bool TableKit::table_has_field(std::string_view name) const {
  const OpenTable* t = find_table(state_->selected);
  return t != nullptr && t->dbf->field_index(name) >= 0;
}

// False for a handle out of range, which includes the -1 of a failed table_field, and for a field
// whose table is closed. The two results are set only on success.
bool TableKit::resolve_field(FieldHandle field, OpenTable** table, const DbfField** info) const {
  if (field < 1 || static_cast<size_t>(field) > state_->fields.size()) return false;
  auto [handle, index] = state_->fields[static_cast<size_t>(field) - 1];
  OpenTable* t = find_table(handle);
  if (t == nullptr) return false;
  *table = t;
  *info = &t->dbf->fields()[static_cast<size_t>(index)];
  return true;
}

std::string TableKit::table_get_text(FieldHandle field) const {
  OpenTable* t = nullptr;
  const DbfField* f = nullptr;
  if (!resolve_field(field, &t, &f)) return std::string();
  // The full width is returned, padding blanks included.
  return t->record.substr(static_cast<size_t>(f->offset), static_cast<size_t>(f->width));
}

int32_t TableKit::table_get_number(FieldHandle field) const { return parse_leading_integer(table_get_text(field)); }

void TableKit::put_field(FieldHandle field, const std::string& text) {
  OpenTable* t = nullptr;
  const DbfField* f = nullptr;
  if (!resolve_field(field, &t, &f)) {
    report(Status::error(kErrorBadHandle, {"field handle " + std::to_string(field)}));
    return;
  }
  // The text must be exactly as wide as the field. Any other length would shift the fields behind
  // it and change the length of the record.
  t->record.replace(static_cast<size_t>(f->offset), static_cast<size_t>(f->width), text);
  // Only the buffer has changed so far; write_back takes it to the file at the next skip, table_go
  // or close.
  t->changed = true;
}

void TableKit::table_put_number(FieldHandle field, int32_t value) {
  OpenTable* t = nullptr;
  const DbfField* f = nullptr;
  // The handle fails again inside put_field, which reports it; the empty text never reaches a
  // record.
  if (!resolve_field(field, &t, &f)) return put_field(field, std::string());
  put_field(field, format_integer(value, f->width, f->decimals));
}

void TableKit::table_put_text(FieldHandle field, std::string_view text) {
  OpenTable* t = nullptr;
  const DbfField* f = nullptr;
  if (!resolve_field(field, &t, &f)) return put_field(field, std::string());
  auto width = static_cast<size_t>(f->width);
  std::string out;
  if (f->type == 'N' || f->type == 'F') {
    // A number is right-aligned; one that parses as a number gets the field's decimals.
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    std::string_view trimmed = b == std::string_view::npos ? std::string_view() : text.substr(b, e - b + 1);
    // Only the characters are checked, and at least one digit is needed, so a lone "-" is treated
    // as text. Blank input is not numeric either and leaves the field blank instead of zero.
    bool numeric = !trimmed.empty() &&
                   trimmed.find_first_not_of("+-.0123456789") == std::string_view::npos &&
                   trimmed.find_first_of("0123456789") != std::string_view::npos;
    if (numeric)
      out = format_number(parse_number(trimmed), f->width, f->decimals);
    else if (trimmed.size() > width)
      out.assign(width, '*');
    else
      out = std::string(width - trimmed.size(), ' ') + std::string(trimmed);
  } else {
    // Other types are left-aligned, cut on the right when too long: "Rome" in a width of 6 gets
    // two blanks behind it.
    out = std::string(text.substr(0, width));
    out.resize(width, ' ');
  }
  put_field(field, out);
}

void TableKit::table_blank_record() {
  OpenTable* t = selected_table();
  if (t == nullptr) return;
  // The changed flag is left as it was, so blanking alone does not cause a write. table_append and
  // table_write_record take the buffer whatever the flag says.
  t->record.assign(t->record.size(), ' ');
}

std::string_view TableKit::record_buffer() const {
  OpenTable* t = find_table(state_->selected);
  // The view points into the table's own buffer. Do not keep it across a move or a close, which
  // replace or destroy that string.
  return t == nullptr ? std::string_view() : std::string_view(t->record);
}

bool TableKit::table_eof() const {
  OpenTable* t = find_table(state_->selected);
  // Having no table counts as the end, so a loop that runs until table_eof stops.
  return t == nullptr || t->eof;
}

int32_t TableKit::table_record_number() const {
  OpenTable* t = find_table(state_->selected);
  return t == nullptr ? 0 : t->record_number;
}

int32_t TableKit::table_record_count() const {
  OpenTable* t = find_table(state_->selected);
  return t == nullptr ? 0 : t->dbf->record_count();
}

void TableKit::table_set_filter(RecordFilter filter) {
  OpenTable* t = selected_table();
  if (t == nullptr || filter == nullptr) return;
  // Filters add up, and a record has to get past all of them. The current record is not tested
  // again; a new filter counts from the next filtered move.
  t->filters.push_back(filter);
}

// ---- reading and writing records ----

void TableKit::set_eof(OpenTable& t) {
  t.eof = true;
  t.record_number = t.dbf->record_count() + 1;
  t.record.assign(t.record.size(), ' ');
  t.changed = false;
}

bool TableKit::load_record(OpenTable& t, int32_t record_number) {
  std::string record;
  // The read goes into a local string, so after a failure the table still has its old record,
  // number and flags.
  Status s = t.dbf->read_record(record_number, &record);
  if (!s.is_ok()) {
    report(s);
    return false;
  }
  t.record = std::move(record);
  t.record_number = record_number;
  t.eof = false;
  t.changed = false;
  return true;
}

bool TableKit::write_back(OpenTable& t) {
  if (!t.changed) return true;
  // Cleared before the store, and also when the change is dropped at the end of the file, so the
  // next move does not come back to it.
  t.changed = false;
  // A change to the blank record at the end of the file has no record to go to.
  if (t.eof || t.record_number < 1 || t.record_number > t.dbf->record_count()) return true;
  return store_record(t, t.record_number);
}

bool TableKit::passes_filters(OpenTable& t) const {
  for (RecordFilter f : t.filters)
    if (f(*this)) return false;
  return true;
}

void TableKit::table_write_record(int32_t record_number) {
  try {
    OpenTable* t = selected_table();
    if (t == nullptr) return;
    if (record_number == 0) return append_buffer(*t);
    // The buffer is written here whether changed or not, so no later move needs to write it. A
    // number out of range drops the change too.
    t->changed = false;
    if (record_number < 0 || record_number > t->dbf->record_count()) {
      report(Status::error(kErrorWrite, {t->dbf->path(), "Record: " + std::to_string(record_number)}));
      return;
    }
    store_record(*t, record_number);
  } catch (const std::bad_alloc&) {
    report_memory_error();
  }
}

void TableKit::table_append() {
  try {
    OpenTable* t = selected_table();
    if (t == nullptr) return;
    append_buffer(*t);
  } catch (const std::bad_alloc&) {
    report_memory_error();
  }
}

// ---- moves ----

void TableKit::table_go(int32_t record_number) {
  try {
    OpenTable* t = selected_table();
    if (t == nullptr) return;
    // This has to come before load_record, which overwrites the buffer.
    write_back(*t);
    if (record_number <= 0) {
      // Zero or less only blanks the buffer; the record number and the end flag keep their values.
      t->record.assign(t->record.size(), ' ');
      return;
    }
    if (record_number > t->dbf->record_count()) {
      report(Status::error(kErrorRead, {t->dbf->path(), "Record: " + std::to_string(record_number)}));
      return;
    }
    // A failed read leaves the table on its old record, so the position is forgotten only after a
    // good one.
    if (load_record(*t, record_number)) forget_position(*t);
  } catch (const std::bad_alloc&) {
    report_memory_error();
  }
}

void TableKit::table_top() { top(true); }
void TableKit::table_top_unfiltered() { top(false); }
void TableKit::table_skip(int n) { skip(n, true); }
void TableKit::table_skip_unfiltered(int n) { skip(n, false); }

void TableKit::top(bool filtered) {
  try {
    OpenTable* t = selected_table();
    if (t == nullptr) return;
    t->changed = false;  // the top never writes a changed record
    if (filtered)
      first_passing(*t);
    else
      move_first(*t);
  } catch (const std::bad_alloc&) {
    report_memory_error();
  }
}

void TableKit::skip(int n, bool filtered) {
  try {
    OpenTable* t = selected_table();
    if (t == nullptr) return;
    // Pending changes are written once, before the first step replaces the buffer; a skip of 0
    // does just this.
    write_back(*t);
    int direction = n < 0 ? -1 : 1;
    for (int i = 0; i < (n < 0 ? -n : n); ++i) {
      if (direction > 0 && t->eof) return;  // at the end a skip stays there
      if (filtered) {
        // One filtered step counts one passing record: if 2 and 3 are rejected, a skip of 1 from
        // record 1 ends on 4.
        if (!step_filtered(*t, direction)) return;
      } else {
        bool moved = false;
        if (!move_step(*t, direction, &moved)) return;
      }
    }
  } catch (const std::bad_alloc&) {
    report_memory_error();
  }
}

// Moves one record on (or back) and on over records a filter rejects. A move
// back from the first passing record stays on it.
bool TableKit::step_filtered(OpenTable& t, int direction) {
  for (;;) {
    bool moved = false;
    if (!move_step(t, direction, &moved)) return false;
    if (!moved) {
      if (direction > 0) return true;
      // The way back may have ended on a rejected record. With 1 and 2 rejected, a step back from
      // 3 loads 2, then 1, finds no more, and goes forward to 3 again.
      return first_passing(t);
    }
    if (t.eof || passes_filters(t)) return true;
  }
}

bool TableKit::first_passing(OpenTable& t) {
  if (!move_first(t)) return false;
  bool moved = false;
  while (!t.eof && !passes_filters(t))
    if (!move_step(t, 1, &moved)) return false;
  // True means that no move failed, not that a record was found: if the filters reject everything,
  // the table is now at its end.
  return true;
}

// Record order, used while the table has no controlling index.
bool TableKit::move_first_in_record_order(OpenTable& t) {
  if (t.dbf->record_count() == 0) {
    set_eof(t);
    return true;
  }
  return load_record(t, 1);
}

bool TableKit::move_step_in_record_order(OpenTable& t, int direction, bool* moved) {
  int32_t count = t.dbf->record_count();
  // With 20 records, a step back from the end gives 20, a step on from 20 gives 21 and so the end,
  // and a step back from 1 gives 0, which is no move. In an empty table the step back from the end
  // also gives 0.
  int32_t next = t.eof ? (direction > 0 ? count + 1 : count) : t.record_number + direction;
  if (next < 1 || (t.eof && direction > 0)) {
    *moved = false;
    return true;
  }
  *moved = true;
  if (next > count) {
    set_eof(t);
    return true;
  }
  return load_record(t, next);
}

}  // namespace xbase
