// Small rules the data directory's reader and writer share about the
// records they walk.
#pragma once

#include <string_view>

#include "quizrules/data_directory.h"
#include "xbase/table_kit.h"

namespace quizrules {

inline bool same_file_name(std::string_view a, std::string_view b) { return upper_file_name(a) == upper_file_name(b); }

// The selected table's current record is not marked deleted.
inline bool is_live(xbase::TableKit& kit) {
  std::string_view record = kit.record_buffer();
  return !record.empty() && record[0] != '*';
}

}  // namespace quizrules
