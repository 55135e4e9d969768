// gridwit-quiz: makes, checks, lists and exports the game's quizzes.
#include <unistd.h>

#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  xbase::PosixFileSystem disk;
  quizrules::CommandInput input;
  input.in = &std::cin;
  input.terminal = isatty(STDIN_FILENO) == 1;
  return quizrules::run_command(args, disk, std::cout, std::cerr, input);
}
