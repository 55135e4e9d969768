// gridwit [DATA_DIRECTORY]: the game on this terminal.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_routine.h"
#include "app/player_folder.h"
#include "platform/console/terminal_console.h"
#include "platform/printer/system_printer.h"

namespace {

constexpr const char* kVersion = GRIDWIT_VERSION;

constexpr const char* kUsage =
    "Usage: gridwit [DATA_DIRECTORY]\n"
    "A quiz game of sixteen blocks for one or two players, in a terminal of\n"
    "at least 80 x 25 characters.\n"
    "\n"
    "DATA_DIRECTORY holds the catalogue GW.DBF and the quiz files. Without it,\n"
    "the current directory is played when it holds GW.DBF, and otherwise your\n"
    "own quiz folder $XDG_DATA_HOME/gridwit/quizzes (by default\n"
    "~/.local/share/gridwit/quizzes), which the first run makes from the\n"
    "sample quizzes, saying so on standard error. The study table GWSTUDY.DBF\n"
    "and its index are written to the current directory. Another folder of\n"
    "the sample quizzes:\n"
    "\n"
    "  gridwit-quiz samples ~/quizzes && gridwit ~/quizzes\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "GRIDWIT_PRINTER names where study sheets go: a file or a device, or\n"
    "|command to pipe them into a print command; without it they are\n"
    "appended to GWSTUDY.PRN in the current directory. NO_COLOR set to\n"
    "anything but an empty text draws in monochrome. See gridwit(6).\n";

// How the game was started, for the hints of its errors: what a script
// that starts it says (make play), else the command line as typed.
std::string started_as(int argc, char** argv) {
  const char* given = std::getenv("GRIDWIT_STARTED_AS");
  if (given != nullptr && *given != '\0') return given;
  std::string line = "gridwit";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool plain = !a.empty() && a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                         "0123456789_-./~+,:=@%") == std::string::npos;
    line += " " + (plain ? a : "'" + a + "'");
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("gridwit %s\n", kVersion);
    return 0;
  }

  // Without DATA_DIRECTORY, where the current directory holds no catalogue:
  // the player's own folder, told before the screen starts.
  app::RunOptions options = app::run_options_from_command_line(argc, argv);
  app::DefaultFolder folder;
  if (argc < 2) {
    folder = app::default_data_folder([](const char* name) { return std::getenv(name); }, "gridwit");
    if (!folder.note.empty()) std::fprintf(stderr, "%s\n", folder.note.c_str());
    options.data_directory = folder.data_directory;
  }

  std::string error;
  console::TerminalOptions terminal;
  terminal.started_as = started_as(argc, argv);
  std::unique_ptr<console::Console> console = console::make_terminal_console(error, terminal);
  if (!console) {
    std::fprintf(stderr, "gridwit: %s\n", error.c_str());
    return 1;
  }
  app::run_started(folder);
  // After a hang-up the game ends without waiting for a slow print command.
  std::unique_ptr<printer::Printer> printer =
      printer::make_system_printer([&console] { return console && console->hung_up(); });
  // A memory error of the table kit ends the run: the terminal is given back
  // first.
  options.on_fatal = [&console] {
    console.reset();
    std::exit(1);
  };
  return app::main_routine(options, *console, *printer);
}
