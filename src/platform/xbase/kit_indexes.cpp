// The kit's indexes: opening, building, seeking and keeping them up to date.
#include "platform/xbase/kit_state.h"

namespace xbase {

// Both moves go by record order; no index is consulted.
bool TableKit::move_first(OpenTable& t) { return move_first_in_record_order(t); }

bool TableKit::move_step(OpenTable& t, int direction, bool* moved) {
  return move_step_in_record_order(t, direction, moved);
}

void TableKit::forget_position(OpenTable&) {}

void TableKit::detach_indexes(OpenTable&) {}

// Overwrites an existing record from the table's buffer. A failed write is reported and returned
// as false, with the buffer left as it was.
bool TableKit::store_record(OpenTable& t, int32_t record_number) {
  Status s = t.dbf->write_record(record_number, t.record);
  if (!s.is_ok()) {
    report(s);
    return false;
  }
  return true;
}

void TableKit::append_buffer(OpenTable& t) {
  int32_t number = 0;
  // Cleared before the write, so the buffer does not count as changed afterwards, whether or not
  // the append succeeds.
  t.changed = false;
  Status s = t.dbf->append_record(t.record, &number);
  if (!s.is_ok()) {
    report(s);
    return;
  }
  // The position moves to the new record after a successful append; a failure keeps the old record
  // number and eof.
  t.record_number = number;
  t.eof = false;
}

int TableKit::table_seek_number(int32_t) { return kSeekEnd; }
int TableKit::table_seek_text(std::string_view) { return kSeekEnd; }
IndexHandle TableKit::index_create(const std::string&, const std::string&) { return -1; }
IndexHandle TableKit::index_open(const std::string&) { return -1; }
void TableKit::index_close(IndexHandle) {}

}  // namespace xbase
