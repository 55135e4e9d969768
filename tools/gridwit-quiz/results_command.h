// gridwit-quiz results: the class results of a data directory, shown,
// written as CSV, pruned, cleared, turned off and on.
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "xbase/file_system.h"

namespace quizrules {

int command_results(const std::vector<std::string>& positional, const std::map<std::string, std::string>& options,
                    const std::set<std::string>& flags, xbase::FileSystem& fs, std::ostream& out, std::ostream& err);

}  // namespace quizrules
