// What an administrator sees of a running gridwit-web: one line on standard
// error for each event (the journal adds the time), in the fixed vocabulary
// that gridwit-web(6) lists, and the counts that GET /metrics shows. Every
// event point of the server and the workshop makes one call here.
//
// A line is the event's name and its fields, `name=value`, in a fixed order:
//   game-ended address=192.168.1.7 seconds=734 how=quit
// Values are addresses, counts, reasons and quiz file names; never a key, a
// token or a cookie. Bytes other than printable ASCII become '?'.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "web/game/game_exit.h"

namespace web {

// How a game ended, as its process tells by its exit status.
enum class GameEnd {
  kQuit,        // the players left the game by its own menu
  kIdle,        // no key for the idle limit
  kClosed,      // the page closed or its connection broke, and it did not come back
  kStopped,     // the server stopped
  kNotStarted,  // the page never sent its start
  kFault,       // the game ended on an error
  kKilled,      // the process was killed by a signal
};

// The end named by a waitpid() status.
GameEnd game_end_of_status(int wait_status);
const char* game_end_name(GameEnd end);

enum class Refusal {
  kGamesFull,           // every game of --games is in use
  kAddressGames,        // the address has its share of games, or of new games this minute
  kAddressConnections,  // the address has its share of waiting connections
  kStopping,            // the server is stopping
  kHost,                // the Host names another server
  kOrigin,              // a game asked for from another site's page
  kTooLarge,            // a request body over the limit
  kWrongKeys,           // the workshop: the address gave too many wrong keys
};
const char* refusal_name(Refusal r);

// The data folder's lock, as every program of the server waited for it.
struct LockFigures {
  uint64_t waits = 0;
  double wait_seconds = 0;
  uint64_t timeouts = 0;
};

class ServerEvents {
 public:
  using Clock = std::chrono::steady_clock;

  // Where /metrics finds the lock's figures (none without it).
  void set_lock_figures(std::function<LockFigures()> figures) { lock_figures_ = std::move(figures); }

  // Lines go to `out` (standard error by default); quiet: none at all.
  void set_output(std::FILE* out) { out_ = out; }
  void set_quiet(bool quiet) { quiet_ = quiet; }

  void server_started(std::string_view address, int games, bool workshop);
  void server_stopping(size_t games_running);
  void server_stopped();

  void game_started(std::string_view address, size_t games_running);
  void game_ended(std::string_view address, Clock::duration length, GameEnd how, size_t games_running);
  // The same refusal of the same address is written once a minute at most;
  // the next line says how many more there were.
  void refused(Refusal reason, std::string_view address, Clock::time_point now = Clock::now());
  void waiting_connections(size_t count) {
    std::lock_guard<std::mutex> hold(mutex_);
    waiting_ = count;
  }
  void games_running(size_t count) {
    std::lock_guard<std::mutex> hold(mutex_);
    running_ = count;
  }

  void workshop_login(std::string_view address);
  // `count` wrong keys from the address in the window; `limit` is how many
  // it may give before it is refused.
  void workshop_wrong_key(std::string_view address, int count, int limit);
  void quiz_published(std::string_view file_name, std::string_view address, bool replaced);
  void quiz_removed(std::string_view file_name, std::string_view address);
  void quiz_restored(std::string_view file_name, std::string_view address);

  // Counts for the workshop's status.
  size_t running() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return running_;
  }
  // Refusals since local midnight.
  uint64_t refusals_today() const;

  // The counts in the Prometheus text format.
  std::string metrics_text() const;

 private:
  void write(std::string_view line);
  void count_today(int64_t day);

  // The workshop's threads write their events beside the server's loop.
  mutable std::mutex mutex_;
  std::function<LockFigures()> lock_figures_;
  std::FILE* out_ = stderr;
  bool quiet_ = false;
  size_t running_ = 0;
  size_t waiting_ = 0;
  uint64_t started_ = 0;
  std::map<GameEnd, uint64_t> ended_;
  std::map<Refusal, uint64_t> refusals_;
  uint64_t logins_ = 0;
  uint64_t wrong_keys_ = 0;
  uint64_t publishes_ = 0;
  uint64_t removals_ = 0;
  uint64_t restores_ = 0;
  int64_t today_ = -1;
  uint64_t refusals_today_ = 0;
  // Per refusal and address: when its last line was written and how many
  // went unwritten since.
  struct Quieted {
    Clock::time_point last;
    uint64_t more = 0;
  };
  std::map<std::pair<Refusal, std::string>, Quieted> quieted_;
};

// The process's events: the server's and its workshop's.
ServerEvents& server_events();

// A value as a log line may carry it: printable ASCII, no blanks.
std::string log_value(std::string_view text);

}  // namespace web
