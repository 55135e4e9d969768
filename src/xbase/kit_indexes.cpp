// The kit's indexes: opening, building, seeking, moving in index order and
// keeping every attached index up to date as records change.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "xbase/file_names.h"
#include "xbase/kit_state.h"
#include "xbase/number_text.h"

namespace xbase {

namespace {

constexpr unsigned kNewFileMode = 0666;     // lowered by the umask
constexpr size_t kBuildReadBytes = 1 << 18;  // records read at once while building
constexpr size_t kRadixKeyBytes = 32;        // longer keys are sorted by comparison

std::string record_detail(int32_t record_number) { return "Record: " + std::to_string(record_number); }

// The key a number is sought by. A number too wide for the key is sought
// past every key (or before every key when negative), so that it is never
// found but the table stands where it would belong.
std::string seek_key_of_number(double value, const NtxIndex& index) {
  const int width = index.key_size(), decimals = index.header().decimals;
  if (format_number(value, width, decimals).find('*') == std::string::npos)
    return numeric_key(value, width, decimals);
  return std::string(static_cast<size_t>(width), value < 0 ? '\x00' : '\xFF');
}

// Orders the keys (count of key_size bytes each) by their bytes, equal keys
// in the order they came: least significant byte first, one stable counting
// pass per byte position that is not the same in every key. Long keys are
// sorted by comparison instead.
std::vector<uint32_t> key_order(const std::string& keys, size_t key_size, size_t count) {
  std::vector<uint32_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(i);
  const auto* bytes = reinterpret_cast<const unsigned char*>(keys.data());
  if (key_size > kRadixKeyBytes) {
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return std::memcmp(bytes + a * key_size, bytes + b * key_size, key_size) < 0;
    });
    return order;
  }
  std::vector<uint32_t> counts(key_size * 256, 0);
  for (size_t i = 0; i < count; ++i)
    for (size_t p = 0; p < key_size; ++p) ++counts[p * 256 + bytes[i * key_size + p]];
  std::vector<uint32_t> spare(count);
  for (size_t p = key_size; p-- > 0;) {
    uint32_t* c = &counts[p * 256];
    if (count == 0 || c[bytes[p]] == count) continue;  // one value in every key
    uint32_t at = 0;
    for (int v = 0; v < 256; ++v) at += std::exchange(c[v], at);
    for (uint32_t i : order) spare[c[bytes[i * key_size + p]]++] = i;
    order.swap(spare);
  }
  return order;
}

// Builds an index of `expression` over every record of the table, deleted
// ones too, into a file beside `target` that is then renamed over it. Equal
// keys stay in record order.
Status build_index(FileSystem& fs, const DbfTable& dbf, const std::string& target, const KeyExpression& expression,
                   unsigned mode, bool keep_mode, std::unique_ptr<NtxIndex>* out) {
  const auto count = static_cast<size_t>(dbf.record_count());
  const auto key_size = static_cast<size_t>(expression.key_size());
  std::string keys(count * key_size, ' ');
  const int32_t chunk = std::max<int32_t>(1, static_cast<int32_t>(kBuildReadBytes / dbf.record_length()));
  std::string records;
  const auto length = static_cast<size_t>(dbf.record_length());
  for (int32_t first = 1; first <= dbf.record_count(); first += chunk) {
    int32_t n = std::min(chunk, dbf.record_count() - first + 1);
    Status s = dbf.read_records(first, n, &records);
    if (!s.is_ok()) return s;
    for (int32_t i = 0; i < n; ++i)
      expression.evaluate_to(std::string_view(records).substr(i * length, length),
                             keys.data() + static_cast<size_t>(first - 1 + i) * key_size);
  }
  NtxBuildKeys entries;
  entries.order = key_order(keys, key_size, count);
  entries.keys = std::move(keys);
  return NtxIndex::build(fs, target, mode, keep_mode, expression, entries, out);
}

// After a change of an index in place failed part way (a full disk), the
// file may hold half of it: the index is made again from its table, the
// same way index_create makes it, and replaces the broken one.
Status rebuild_index(FileSystem& fs, const DbfTable& dbf, OpenIndex* index) {
  const std::string path = index->ntx->path();
  const KeyExpression expression = index->ntx->expression();
  unsigned mode = kNewFileMode;
  const bool keep_mode = fs.mode_of(path, &mode);
  std::unique_ptr<NtxIndex> ntx;
  Status s = build_index(fs, dbf, path, expression, mode, keep_mode, &ntx);
  if (s.is_ok()) index->ntx = std::move(ntx);
  return s;
}

}  // namespace

NtxIndex* TableKit::controlling_index(OpenTable& t) {
  return t.indexes.empty() ? nullptr : t.indexes.back().ntx.get();
}

void TableKit::forget_position(OpenTable& t) {
  t.cursor_for = 0;
  t.cursor_ahead = false;
}

void TableKit::detach_indexes(OpenTable& t) {
  t.indexes.clear();
  t.cursor.path.clear();
  forget_position(t);
}

bool TableKit::land_on_cursor(OpenTable& t) {
  forget_position(t);
  if (!t.cursor.on_entry()) {
    set_eof(t);
    return true;
  }
  int32_t record = static_cast<int32_t>(t.cursor.record());
  if (t.cursor.record() > static_cast<uint32_t>(t.dbf->record_count()) || record < 1) {
    report(Status::error(kErrorCorruptIndex, {controlling_index(t)->path(), "entry for a record not in the table",
                                              record_detail(record)}));
    t.cursor.path.clear();
    return false;
  }
  if (!load_record(t, record)) return false;
  t.cursor_for = record;
  return true;
}

// Puts the cursor on the current record's own entry, also among equal keys.
bool TableKit::position_cursor(OpenTable& t, NtxIndex& index) {
  if (t.cursor_for == t.record_number && t.cursor.generation == index.generation()) return true;
  std::string key = index.expression().evaluate(t.record);
  bool found = false;
  Status s = index.find(key, static_cast<uint32_t>(t.record_number), &t.cursor, &found);
  if (s.is_ok() && !found) s = index.seek(key, &t.cursor);
  if (!s.is_ok()) {
    report(s);
    forget_position(t);
    return false;
  }
  t.cursor_ahead = !found;
  t.cursor_for = t.record_number;
  return true;
}

// A move in index order that failed (reported) leaves the table at its end,
// so that a walk through a damaged index ends there.
bool TableKit::stop_at_end(OpenTable& t) {
  forget_position(t);
  t.cursor.path.clear();
  set_eof(t);
  return false;
}

bool TableKit::move_first(OpenTable& t) {
  NtxIndex* index = controlling_index(t);
  if (index == nullptr) return move_first_in_record_order(t);
  Status s = index->first(&t.cursor);
  if (!s.is_ok()) {
    report(s);
    return stop_at_end(t);
  }
  return land_on_cursor(t) || stop_at_end(t);
}

bool TableKit::move_step(OpenTable& t, int direction, bool* moved) {
  NtxIndex* index = controlling_index(t);
  if (index == nullptr) return move_step_in_record_order(t, direction, moved);
  *moved = false;
  Status s;
  if (t.eof) {
    if (direction > 0) return true;
    s = index->last(&t.cursor);
  } else {
    if (!position_cursor(t, *index)) return stop_at_end(t);
    if (direction > 0) {
      if (!t.cursor_ahead) s = index->next(&t.cursor);
    } else {
      NtxCursor before = t.cursor;
      if (t.cursor_ahead && !t.cursor.on_entry())
        s = index->last(&t.cursor);
      else
        s = index->prev(&t.cursor);
      if (s.is_ok() && !t.cursor.on_entry()) {
        t.cursor = std::move(before);  // already at the first entry
        return true;
      }
    }
  }
  if (!s.is_ok()) {
    report(s);
    return stop_at_end(t);
  }
  if (direction < 0 && !t.cursor.on_entry()) return true;  // an empty index
  *moved = true;
  return land_on_cursor(t) || stop_at_end(t);
}

int TableKit::seek_key(OpenTable& t, NtxIndex& index, const std::string& key, bool shorter) {
  Status s = index.seek(key, &t.cursor);
  if (!s.is_ok()) {
    report(s);
    forget_position(t);
    return -1;
  }
  if (!t.cursor.on_entry()) {
    set_eof(t);
    forget_position(t);
    return kSeekEnd;
  }
  bool equal = std::memcmp(t.cursor.key().data(), key.data(), key.size()) == 0;
  if (!land_on_cursor(t)) return -1;
  if (!equal) return kSeekGreater;
  return shorter ? kSeekPartial : kSeekFound;
}

// The selected table, its changed record written back, and its controlling
// index; nullptr (reported) when there is none.
NtxIndex* TableKit::index_for_seek(OpenTable** table) {
  OpenTable* t = selected_table();
  if (t == nullptr) return nullptr;
  write_back(*t);
  NtxIndex* index = controlling_index(*t);
  if (index == nullptr) report(Status::error(kErrorNoIndex, t->dbf->path(), ""));
  *table = t;
  return index;
}

int TableKit::table_seek_number(int32_t value) {
  try {
    OpenTable* t = nullptr;
    NtxIndex* index = index_for_seek(&t);
    if (index == nullptr) return -1;
    if (!index->numeric()) return kSeekEnd;  // a number never matches a text key
    return seek_key(*t, *index, seek_key_of_number(value, *index), false);
  } catch (const std::bad_alloc&) {
    report_memory_error();
    return -1;
  }
}

int TableKit::table_seek_text(std::string_view text) {
  try {
    OpenTable* t = nullptr;
    NtxIndex* index = index_for_seek(&t);
    if (index == nullptr) return -1;
    if (index->numeric()) {
      // On a numeric index the text stands for the number it spells.
      return seek_key(*t, *index, seek_key_of_number(parse_number(text), *index), false);
    }
    auto size = static_cast<size_t>(index->key_size());
    bool shorter = text.size() < size;
    return seek_key(*t, *index, std::string(text.substr(0, std::min(text.size(), size))), shorter);
  } catch (const std::bad_alloc&) {
    report_memory_error();
    return -1;
  }
}

bool TableKit::store_record(OpenTable& t, int32_t record_number) {
  std::string old;
  Status s;
  if (!t.indexes.empty()) s = t.dbf->read_record(record_number, &old);
  if (s.is_ok()) s = t.dbf->write_record(record_number, t.record);
  if (!s.is_ok()) {
    report(s);
    return false;
  }
  bool ok = true;
  for (OpenIndex& oi : t.indexes) {
    const KeyExpression& e = oi.ntx->expression();
    std::string old_key = e.evaluate(old);
    std::string new_key = e.evaluate(t.record);
    if (old_key == new_key) continue;  // the entry stays exactly where it is
    bool found = false;
    s = oi.ntx->remove(old_key, static_cast<uint32_t>(record_number), &found);
    if (s.is_ok() && !found)
      s = Status::error(kErrorCorruptIndex, {oi.ntx->path(), "no entry for the record", record_detail(record_number)});
    if (s.is_ok()) s = oi.ntx->insert(new_key, static_cast<uint32_t>(record_number));
    if (!s.is_ok()) {
      report(s);
      ok = false;
      s = rebuild_index(*state_->fs, *t.dbf, &oi);
      if (!s.is_ok()) report(s);
      forget_position(t);
    }
  }
  return ok;
}

void TableKit::append_buffer(OpenTable& t) {
  int32_t number = 0;
  t.changed = false;
  Status s = t.dbf->append_record(t.record, &number);
  if (!s.is_ok()) {
    report(s);
    return;
  }
  t.record_number = number;
  t.eof = false;
  forget_position(t);
  for (OpenIndex& oi : t.indexes) {
    s = oi.ntx->insert(oi.ntx->expression().evaluate(t.record), static_cast<uint32_t>(number));
    if (!s.is_ok()) {
      report(s);
      s = rebuild_index(*state_->fs, *t.dbf, &oi);
      if (!s.is_ok()) report(s);
      forget_position(t);
    }
  }
}

bool TableKit::find_index(IndexHandle handle, OpenTable** owner, size_t* position) const {
  for (auto& t : state_->tables) {
    for (size_t i = 0; i < t->indexes.size(); ++i) {
      if (t->indexes[i].handle == handle) {
        *owner = t.get();
        *position = i;
        return true;
      }
    }
  }
  return false;
}

void TableKit::close_index_named(const std::string& identity) {
  for (auto& t : state_->tables) {
    for (size_t i = 0; i < t->indexes.size(); ++i) {
      if (t->indexes[i].identity == identity) {
        index_close(t->indexes[i].handle);
        return;
      }
    }
  }
}

IndexHandle TableKit::index_open(const std::string& path) {
  try {
    OpenTable* t = selected_table();
    if (t == nullptr) return -1;
    std::string name = with_default_extension(path, ".NTX");
    std::string found = resolve_file_name(name, *state_->fs);
    if (found.empty()) {
      report(Status::error(kErrorOpen, name, "file not found"));
      return -1;
    }
    std::string identity = real_path_of(found);
    for (auto& other : state_->tables)
      for (const OpenIndex& oi : other->indexes)
        if (oi.identity == identity) return oi.handle;
    std::unique_ptr<NtxIndex> ntx;
    bool writable = !state_->options.read_only;
    Status s = NtxIndex::open(*state_->fs, found, writable, t->dbf->fields(), &ntx);
    if (s.number() == kErrorOpen && writable) s = NtxIndex::open(*state_->fs, found, false, t->dbf->fields(), &ntx);
    if (!s.is_ok()) {
      report(s);
      return -1;
    }
    IndexHandle handle = state_->next_index++;
    t->indexes.push_back(OpenIndex{handle, std::move(ntx), identity});
    forget_position(*t);
    return handle;
  } catch (const std::bad_alloc&) {
    report_memory_error();
    return -1;
  }
}

IndexHandle TableKit::index_create(const std::string& path, const std::string& key_expression) {
  try {
    OpenTable* t = selected_table();
    if (t == nullptr) return -1;
    std::string name = with_default_extension(path, ".NTX");
    if (state_->options.read_only) {
      report(Status::error(kErrorCreate, name, "files opened for reading only"));
      return -1;
    }
    const std::string existing = resolve_file_name(name, *state_->fs);
    const std::string target = name_for_writing(name, *state_->fs);
    if (!existing.empty()) close_index_named(real_path_of(existing));
    write_back(*t);

    KeyExpression expression;
    Status s = KeyExpression::parse(key_expression, t->dbf->fields(), &expression);
    if (!s.is_ok()) {
      report(s.add_detail(target));
      return -1;
    }
    unsigned mode = kNewFileMode;
    bool keep_mode = !existing.empty() && state_->fs->mode_of(existing, &mode);
    std::unique_ptr<NtxIndex> ntx;
    s = build_index(*state_->fs, *t->dbf, target, expression, mode, keep_mode, &ntx);
    if (!s.is_ok()) {
      report(s);
      return -1;
    }
    IndexHandle handle = state_->next_index++;
    t->indexes.push_back(OpenIndex{handle, std::move(ntx), real_path_of(target)});
    forget_position(*t);
    return handle;
  } catch (const std::bad_alloc&) {
    report_memory_error();
    return -1;
  }
}

void TableKit::index_discard(const std::string& path) {
  try {
    const std::string name = with_default_extension(path, ".NTX");
    const std::string existing = resolve_file_name(name, *state_->fs);
    if (existing.empty()) return;
    if (state_->options.read_only) {
      report(Status::error(kErrorCreate, name, "files opened for reading only"));
      return;
    }
    close_index_named(real_path_of(existing));
    // Emptied in place: the file, its name and its permission bits stay.
    unsigned mode = kNewFileMode;
    state_->fs->mode_of(existing, &mode);
    if (!create_fresh(*state_->fs, existing, mode))
      report(Status::error(kErrorCreate, existing, "cannot empty the file"));
  } catch (const std::bad_alloc&) {
    report_memory_error();
  }
}

const DbfTable* TableKit::table_file(TableHandle table) const {
  OpenTable* t = find_table(table);
  return t == nullptr ? nullptr : t->dbf.get();
}

const NtxIndex* TableKit::index_file(IndexHandle index) const {
  OpenTable* owner = nullptr;
  size_t position = 0;
  if (!find_index(index, &owner, &position)) return nullptr;
  return owner->indexes[position].ntx.get();
}

void TableKit::index_close(IndexHandle index) {
  OpenTable* owner = nullptr;
  size_t position = 0;
  if (!find_index(index, &owner, &position)) return;
  owner->indexes.erase(owner->indexes.begin() + static_cast<std::ptrdiff_t>(position));
  owner->cursor.path.clear();
  forget_position(*owner);
}

}  // namespace xbase
