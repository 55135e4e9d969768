// Renumbering a field of every record in one pass of large blocks (the
// game's shuffle): one read and one write per block instead of one of each
// per record.
#include <algorithm>
#include <new>

#include "xbase/kit_state.h"
#include "xbase/number_text.h"

namespace xbase {

namespace {

constexpr size_t kRenumberBlockBytes = 1 << 18;

}  // namespace

void TableKit::table_renumber(FieldHandle field, const std::function<int32_t()>& next) {
  try {
    OpenTable* t = selected_table();
    if (t == nullptr) return;
    OpenTable* owner = nullptr;
    const DbfField* f = nullptr;
    if (!t->indexes.empty() || !resolve_field(field, &owner, &f) || owner != t) {
      // In index order, or a field that is not the table's: the walk itself.
      for (table_top(); !table_eof(); table_skip(1)) {
        table_put_number(field, next());
        table_write_record(table_record_number());
      }
      return;
    }
    t->changed = false;  // as table_top: a change in the buffer is not written
    const int32_t count = t->dbf->record_count();
    const int32_t chunk =
        std::max<int32_t>(1, static_cast<int32_t>(kRenumberBlockBytes / static_cast<size_t>(t->dbf->record_length())));
    std::string block;
    for (int32_t first = 1; first <= count; first += chunk) {
      Status s = t->dbf->read_records(first, std::min(chunk, count - first + 1), &block);
      if (!s.is_ok()) {
        report(s);
        break;
      }
      renumber_block(*t, *f, first, block, next);
    }
    set_eof(*t);
    forget_position(*t);
  } catch (const std::bad_alloc&) {
    report_memory_error();
  }
}

// The records of one block, from record `first` on: each that passes the
// filters gets its number, and the block is written back at once. When that
// write fails, the changed records are written one at a time so that each
// failure is reported with its record; the block's failure is reported when
// none of them fails.
void TableKit::renumber_block(OpenTable& t, const DbfField& field, int32_t first, std::string& block,
                              const std::function<int32_t()>& next) {
  const auto length = static_cast<size_t>(t.dbf->record_length());
  const size_t records = block.size() / length;
  std::vector<int32_t> changed;
  for (size_t i = 0; i < records; ++i) {
    t.record.assign(block, i * length, length);
    t.record_number = first + static_cast<int32_t>(i);
    t.eof = false;
    if (!passes_filters(t)) continue;
    const std::string text = format_integer(next(), field.width, field.decimals);
    block.replace(i * length + static_cast<size_t>(field.offset), static_cast<size_t>(field.width), text);
    changed.push_back(t.record_number);
  }
  if (changed.empty()) return;
  Status s = t.dbf->write_records(first, block);
  if (s.is_ok()) return;
  bool reported = false;
  for (int32_t record : changed) {
    Status one = t.dbf->write_record(record, std::string_view(block).substr((record - first) * length, length));
    if (!one.is_ok()) {
      report(one);
      reported = true;
    }
  }
  if (!reported) report(s);
}

}  // namespace xbase
