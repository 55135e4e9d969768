/*
 * Removes spaces from the end alone; text of nothing but spaces becomes empty.
 */
#include "platform/xbase/table_kit.h"

namespace xbase {

std::string strip_trailing_blanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

}  // namespace xbase
