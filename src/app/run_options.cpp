/*
 * Takes the first argument as the data directory and ignores later ones.
 */
#include "app/run_options.h"

namespace app {

RunOptions run_options_from_command_line(int argc, char** argv) {
  RunOptions options;
  if (argc >= 2 && argv[1] != nullptr) options.data_directory = argv[1];
  return options;
}

}  // namespace app
