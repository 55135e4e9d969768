// The command line of gridwit-quiz: new, add, check, export, list,
// samples, removed, backup and restore.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "xbase/file_system.h"

namespace quizrules {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // bad input, a failed write, problems found
constexpr int kExitUsage = 2;

// The program's standard input: a source named "-" is read from it, and a
// question is asked on it when it is a terminal.
struct CommandInput {
  std::istream* in = nullptr;
  bool terminal = false;
};

// Runs one command (args without the program name); reports go to out,
// errors and warnings to err. The file system carries every table write.
int run_command(const std::vector<std::string>& args, xbase::FileSystem& fs, std::ostream& out, std::ostream& err,
                const CommandInput& input = {});

}  // namespace quizrules
