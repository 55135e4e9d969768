// `gridwit-quiz check`: every assumption the game makes about a data
// directory, looked for in tables that any tool may have made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/file_system.h"

namespace quizrules {

struct Finding {
  enum class Kind { kProblem, kWarning };
  Kind kind = Kind::kProblem;
  std::string file;    // the path of the file concerned
  int32_t record = 0;  // 0 when the finding is about the file as a whole
  std::string message;
};

// "DIR/GW.DBF record 3: message", warnings with "warning: " in front.
std::string describe(const Finding& finding);

std::vector<Finding> check_data_directory(const std::string& dir, xbase::FileSystem& fs);

}  // namespace quizrules
