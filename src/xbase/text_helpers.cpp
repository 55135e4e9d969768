/*
 * Cuts the blanks that pad a field's text, and takes a '*' at the start of the record buffer as
 * deleted.
 */
#include "xbase/table_kit.h"

namespace xbase {

std::string strip_trailing_blanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

}  // namespace xbase

namespace xbase {

bool record_is_deleted(const TableKit& kit) {
  std::string_view record = kit.record_buffer();
  return !record.empty() && record[0] == '*';
}

}  // namespace xbase
