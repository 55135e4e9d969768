// Whether an index file agrees with its table: the key expression the game
// builds it with, one entry per record, each entry's key the key of its
// record, and the entries in key order.
#pragma once

#include <string>
#include <vector>

#include "xbase/file_system.h"

namespace quizrules {

// Appends one text per disagreement found; empty when the index is sound.
void check_index_file(xbase::FileSystem& fs, const std::string& table_path, const std::string& index_path,
                      const std::string& key_expression, std::vector<std::string>* problems);

}  // namespace quizrules
