// What a front end hands the main routine: the options of the run, parsed
// from its command line or set by the program that starts the game.
#pragma once

#include <functional>
#include <string>

#include "xbase/file_system.h"

namespace app {

struct RunOptions {
  // The folder of the catalogue and the quiz files; empty for the current
  // folder.
  std::string data_directory;
  // Runs after the table kit has shown a memory error and must end the
  // program with status 1; when empty, std::exit(1) is called.
  std::function<void()> on_fatal;
  // The table kit's way to the disk when given (tests make its writes fail).
  xbase::FileSystem* file_system = nullptr;
  // Where the game is played, as the class results name it.
  std::string played_at = "terminal";
};

// The options of a command line `program [DATA_DIRECTORY]`: its first
// argument, when there is one, names the data directory.
RunOptions run_options_from_command_line(int argc, char** argv);

}  // namespace app
