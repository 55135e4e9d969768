#include "game/main_routine.h"

// The first argument names the data directory; every data file name is put
// after it, so a folder gets its slash here (one already there is kept).
void read_command_line(ProgramState& s, int argc, char** argv) {
  s.data_directory.clear();
  if (argc < 2 || argv[1] == nullptr) return;
  s.data_directory = argv[1];
  if (s.data_directory.empty()) return;
  if (s.data_directory.back() != '/') s.data_directory += '/';
}
