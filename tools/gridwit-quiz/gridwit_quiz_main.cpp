// gridwit-quiz: makes, checks, lists and exports the game's quizzes.
#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  xbase::PosixFileSystem disk;
  return quizrules::run_command(args, disk, std::cout, std::cerr);
}
