// gridwit-web [--listen HOST:PORT] [--games N] [--idle MINUTES]
//             [--resume SECONDS] [--printer DEST] [--host NAME]... [--trust-proxy ADDRESS]...
//             [--per-address-...] [DATA_DIRECTORY]: the game in browser pages.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_routine.h"
#include "app/player_folder.h"
#include "web/game/web_console.h"
#include "web/game/web_protocol.h"
#include "platform/printer/system_printer.h"
#include "web/game/web_printer.h"
#include "web/server/game_server.h"
#include "web/server/server_events.h"
#include "xbase/folder_lock.h"
#include "xbase/table_kit.h"
#include "workshop/workshop_access.h"
#include "workshop/workshop_routes.h"

namespace {

// Starts a web server in which each browser page plays a game in a process of its own. main turns
// the arguments into options, settles the data folder and printer destination as absolute paths,
// and puts everything a game needs into the run_game closure. That closure goes to a game starter
// launched before the workshop key exists, and serve_games then runs until the server ends. The
// same program can also be started as a replacement game starter; it takes the same path up to
// run_game and then enters the starter's loop. Lock wait counters lie in shared memory, mapped
// before the launch so that the copied processes add to the same figures.
constexpr const char* kVersion = GRIDWIT_VERSION;

// The defaults quoted here are plain text, not taken from ServerOptions, so a default changed
// there has to be changed here by hand.
constexpr const char* kUsage =
    "Usage: gridwit-web [--listen HOST:PORT] [--games N] [--idle MINUTES]\n"
    "                   [--resume SECONDS] [--give-way-after SECONDS] [--printer DEST]\n"
    "                   [--host NAME]... [--trust-proxy ADDRESS]...\n"
    "                   [--per-address-connections N] [--per-address-games N]\n"
    "                   [--per-address-starts N] [--workshop]\n"
    "                   [--workshop-key-file FILE] [--metrics-from ADDRESS]...\n"
    "                   [--quiet] [DATA_DIRECTORY]\n"
    "Serves the quiz game to web browsers: every browser tab that opens the\n"
    "page plays a game of its own on the quizzes of DATA_DIRECTORY, which\n"
    "holds the catalogue GW.DBF. Without it, the current directory is served\n"
    "when it holds GW.DBF, and otherwise your own quiz folder\n"
    "$XDG_DATA_HOME/gridwit/quizzes (by default ~/.local/share/gridwit/quizzes),\n"
    "which the first run makes from the sample quizzes, saying so on standard\n"
    "error.\n"
    "\n"
    "  --listen HOST:PORT  the address to serve on (127.0.0.1:8080); name the\n"
    "                      machine's LAN address to serve a classroom\n"
    "  --games N           at most N games at once (as many as the memory and\n"
    "                      the processes the server may use hold, up to 1000)\n"
    "  --idle MINUTES      a game with no key for this long ends (30)\n"
    "  --resume SECONDS    a game whose page lost its connection waits this\n"
    "                      long for the page to take it back (120; 0: not at all)\n"
    "  --give-way-after SECONDS  when every game is taken, a game with no key\n"
    "                      for this long makes room for a new player (300)\n"
    "  --printer DEST      study sheets go to DEST on this machine (a file, a\n"
    "                      device or |command) instead of to the page\n"
    "  --host NAME         a name the server may be asked for besides its\n"
    "                      address (repeatable); * allows any host (unsafe)\n"
    "  --trust-proxy ADDRESS  believe X-Forwarded-For/-Proto/-Host and\n"
    "                      Forwarded from the reverse proxy at ADDRESS only\n"
    "  --per-address-connections N  at most N waiting connections of one\n"
    "                      client address (16)\n"
    "  --per-address-games N  at most N games at once of one address (4)\n"
    "  --per-address-starts N  at most N new games a minute of one address (12)\n"
    "  --workshop          serve the quiz workshop too: teachers make, check\n"
    "                      and publish quizzes at /workshop with the key\n"
    "                      printed at start\n"
    "  --workshop-key-file FILE  the workshop's key from FILE (mode 0600, one\n"
    "                      line of 32 or more of A-Z a-z 0-9 - _) instead\n"
    "  --metrics-from ADDRESS  answer GET /metrics to ADDRESS too (loopback\n"
    "                      always may; repeatable)\n"
    "  --quiet             no lines on standard error for the server's events\n"
    "                      (games, refusals, workshop logins and changes)\n"
    "  --help              show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "SIGTERM or SIGINT ends every game as a closed tab would, then the server.\n"
    "To make a folder of sample quizzes: gridwit-quiz samples DIR\n";

// The data folder as an absolute path: each game runs in a working folder
// of its own.
std::string absolute_folder(const std::string& dir) {
  // With an error code passed in, a failing lookup of the current directory does not throw; the
  // folder is then returned as it was given. An empty name means the current directory.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(dir.empty() ? "." : dir, ec);
  if (ec) return dir;
  // Normalising works on the text alone and does not ask the disk. Started in /srv,
  // "quiz/../data/" becomes "/srv/data/", and the loop below cuts it to "/srv/data"; its size test
  // keeps a bare "/" from becoming empty.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The folder lock's waits are counted in memory the games share with the
// server, so that /metrics shows every process's.
void count_lock_waits_of_every_game() {
  // An anonymous shared mapping stays common to parent and children after a fork, where ordinary
  // memory would be copied and each game would count for itself. If it cannot be had, the server
  // runs on without these figures.
  void* shared = mmap(nullptr, sizeof(xbase::LockWaitCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return;
  // The counters are built in place in the mapping and never unmapped, since the lock code and the
  // closure below keep the pointer for the life of the process.
  auto* counts = new (shared) xbase::LockWaitCounts();
  xbase::count_lock_waits_in(counts);
  web::server_events().set_lock_figures([counts] {
    // Waits are summed in microseconds and handed on in seconds: 2500000 becomes 2.5.
    return web::LockFigures{counts->waits.load(), static_cast<double>(counts->wait_microseconds.load()) / 1e6,
                            counts->timeouts.load()};
  });
}

// A printer destination that names a file is taken from where the server
// was started.
std::string absolute_destination(const std::string& dest) {
  // An empty destination has to stay empty, because run_game takes that to mean printing to the
  // page. A |command is no path and an absolute path needs no change; started in /srv,
  // "sheets.prn" becomes "/srv/sheets.prn".
  if (dest.empty() || dest[0] == '|' || dest[0] == '/') return dest;
  return absolute_folder(dest);
}

}  // namespace

int main(int argc, char** argv) {
  // A game starter run again by the server after one died: its channel on
  // descriptor 3, the server's own arguments after the flag.
  const bool game_starter = argc > 1 && std::string_view(argv[1]) == web::kGameStarterFlag;
  // The starter flag is skipped along with the program name, so both ways of starting parse the
  // same list. The list also goes to GameStarter below.
  const std::vector<std::string> args(argv + (game_starter ? 2 : 1), argv + argc);
  web::ServerOptions options;
  std::string error;
  if (!web::parse_server_options(args, options, error)) {
    std::fprintf(stderr, "gridwit-web: %s\nTry 'gridwit-web --help'.\n", error.c_str());
    // Status 2 marks a wrong command line; the later start failures return 1.
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("gridwit-web %s\n", kVersion);
    return 0;
  }

  // Without DATA_DIRECTORY, where the current directory holds no catalogue:
  // the player's own folder, as for gridwit.
  app::DefaultFolder own;
  // When a folder was named, own keeps its default value, and that is what run_started receives
  // below.
  if (options.data_directory.empty()) {
    own = app::default_data_folder([](const char* name) { return std::getenv(name); }, "gridwit-web");
    if (!own.note.empty()) std::fprintf(stderr, "%s\n", own.note.c_str());
    options.data_directory = own.data_directory;
  }
  web::server_events().set_quiet(options.quiet);
  count_lock_waits_of_every_game();
  const std::string folder = absolute_folder(options.data_directory);
  const std::string catalogue = (options.data_directory.empty() ? std::string() : folder + "/") + "GW.DBF";
  // The name is matched in any case, so gw.dbf serves too. Checking here stops a wrong folder
  // before any game process is made.
  if (!xbase::file_exists(folder + "/GW.DBF", xbase::real_disk())) {
    std::fprintf(stderr,
                 "gridwit-web: there is no catalogue %s\n"
                 "Name the folder that holds the quizzes, or make one with: gridwit-quiz samples DIR\n",
                 catalogue.c_str());
    return 1;
  }
  const std::string printer_destination = absolute_destination(options.printer);
  // Widened before multiplying: 30 minutes give 1800000 ms, and a 32-bit product would overflow
  // from 35792 minutes on.
  const int64_t idle_ms = static_cast<int64_t>(options.idle_minutes) * 60 * 1000;

  // Captures main's locals by reference, so folder, printer_destination and idle_ms must be set
  // before it and outlive the starter.
  auto run_game = [&](console::MessageLink& link, bool colour) {
    console::WebConsoleOptions console_options;
    console_options.colour = colour;
    console_options.idle_limit_ms = idle_ms;
    bool idle = false;
    // The console only raises this flag; the game still ends through main_routine, and the flag
    // then replaces its exit code with kGameExitIdle.
    console_options.on_idle = [&idle] { idle = true; };
    std::unique_ptr<console::Console> console = console::make_web_console(link, console_options);
    auto page_there = [&link] { return !link.gone(); };
    // The two printers are given opposite questions: the page printer asks whether the page is
    // still there, the other whether it is gone.
    std::unique_ptr<printer::Printer> printer =
        printer_destination.empty()
            ? printer::make_web_printer(
                  [&link](std::string_view sheet) { link.send(console::encode_print(sheet)); }, page_there)
            : printer::make_printer_for(printer_destination, [&link] { return link.gone(); });
    app::RunOptions run;
    run.data_directory = folder;
    run.played_at = "web";
    // _exit runs no destructors and flushes no stdio buffers, so the link is closed by hand first.
    run.on_fatal = [&link] {
      link.close();
      _exit(1);
    };
    const int code = app::main_routine(run, *console, *printer);
    return idle ? web::kGameExitIdle : code;
  };
  // Placed after run_game because a restarted starter needs the same folder, printer and idle
  // limit, derived from the same arguments.
  if (game_starter) web::run_game_starter(web::kGameStarterChannel, run_game);

  // The games' starter is made now, while this process holds no key, no
  // session and no connection: every game is a copy of it.
  web::GameStarter starter(args);
  if (!starter.launch(run_game, error)) {
    std::fprintf(stderr, "gridwit-web: %s\n", error.c_str());
    return 1;
  }

  // Stays null without --workshop, and serve_games is then handed a null pointer. Declared out
  // here so that the routes outlive the serving.
  std::unique_ptr<workshop::WorkshopRoutes> workshop_routes;
  std::string workshop_key;
  if (options.workshop) {
    if (!options.workshop_key_file.empty()) {
      if (!workshop::read_key_file(options.workshop_key_file, &workshop_key, &error)) {
        std::fprintf(stderr, "gridwit-web: %s\n", error.c_str());
        return 1;
      }
    } else {
      workshop_key = workshop::make_key();
      // An empty key means that no random bytes could be had; the start ends here rather than open
      // the workshop without a key.
      if (workshop_key.empty()) {
        std::fprintf(stderr, "gridwit-web: no random bytes for the workshop's key\n");
        return 1;
      }
    }
    workshop_routes = std::make_unique<workshop::WorkshopRoutes>(folder, workshop_key);
  }

  // The key is printed once, to the one who started the server, in the
  // address's fragment: a browser never sends that part in a request.
  const int code = web::serve_games(options, starter, [&](const std::string& address) {
    std::printf("Gridwit is served at %s\n", address.c_str());
    app::run_started(own);
    // A key kept in a file stays there: a service's output goes to its log.
    if (workshop_routes && options.workshop_key_file.empty())
      std::printf("The quiz workshop is at %sworkshop#key=%s\n", address.c_str(), workshop_key.c_str());
    else if (workshop_routes)
      std::printf("The quiz workshop is at %sworkshop#key=... (the key in %s)\n", address.c_str(),
                  options.workshop_key_file.c_str());
    // Output to a pipe or file is held back in a buffer, so without the flush the address could
    // stay unseen while the server runs.
    std::fflush(stdout);
  }, error, workshop_routes.get());
  if (code != 0) std::fprintf(stderr, "gridwit-web: %s\n", error.c_str());
  return code;
}
