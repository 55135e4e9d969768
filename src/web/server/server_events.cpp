/*
 * Turns the events of the server and its workshop into log lines and running counts, and renders
 * the counts as metrics text. The event methods take the one mutex, change whatever counts they
 * keep and then call write(), so the counts go on growing when the output is quiet. Refusals take
 * an extra step that holds back repeated lines, though every refusal is counted. metrics_text()
 * reads the same counts under the same mutex, and server_events() gives all callers one shared
 * object.
 */
#include "web/server/server_events.h"

#include <sys/wait.h>

#include <ctime>
#include <sstream>

namespace web {

namespace {

// A refusal of the same reason and address is written again only after
// this long; a flood of them is counted, not written line by line.
constexpr auto kQuietTime = std::chrono::minutes(1);
// Addresses kept for that: beyond this many the oldest memory is dropped.
constexpr size_t kMostQuieted = 4096;

// metrics_text() walks this list and the next one, not the maps, so an end or refusal that has not
// happened yet is still shown, with 0. A new enumerator has to be added here as well, or its count
// never appears in the metrics.
constexpr GameEnd kEnds[] = {GameEnd::kQuit,    GameEnd::kIdle,  GameEnd::kClosed, GameEnd::kStopped,
                             GameEnd::kNotStarted, GameEnd::kFault, GameEnd::kKilled};
constexpr Refusal kRefusals[] = {Refusal::kGamesFull, Refusal::kAddressGames, Refusal::kAddressConnections,
                                 Refusal::kStopping,  Refusal::kHost,         Refusal::kOrigin,
                                 Refusal::kTooLarge,  Refusal::kWrongKeys};

// Local days since some day: a new number at local midnight.
int64_t local_day() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_yday is at most 365, so a factor of 400 keeps the years apart: 31 December 2025 gives 125 *
  // 400 + 364 = 50364 and the next day 126 * 400 = 50400. The gap does not matter, since day
  // numbers are only compared for equality.
  return static_cast<int64_t>(local.tm_year) * 400 + local.tm_yday;
}

template <typename Map, typename Key>
uint64_t count_of(const Map& m, Key k) {
  // Uses find() because the map is const here and a key not yet counted must read as 0.
  auto it = m.find(k);
  return it == m.end() ? 0 : it->second;
}

// Writes the two header lines of a metric; the caller writes the samples right after them, under
// the same name.
void metric(std::ostringstream& out, const char* name, const char* type, const char* help) {
  out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n';
}

}  // namespace

// Takes the raw status, not an exit code: WEXITSTATUS means something only once WIFEXITED holds,
// so the signal and exit tests come first. An exit code outside the known ones counts as a fault.
GameEnd game_end_of_status(int wait_status) {
  if (WIFSIGNALED(wait_status)) return GameEnd::kKilled;
  if (!WIFEXITED(wait_status)) return GameEnd::kFault;
  switch (WEXITSTATUS(wait_status)) {
    case 0:
      return GameEnd::kQuit;
    case kGameExitIdle:
      return GameEnd::kIdle;
    case kGameExitClosed:
      return GameEnd::kClosed;
    case kGameExitStopped:
      return GameEnd::kStopped;
    case kGameExitNotStarted:
      return GameEnd::kNotStarted;
    default:
      return GameEnd::kFault;
  }
}

const char* game_end_name(GameEnd end) {
  switch (end) {
    case GameEnd::kQuit:
      return "quit";
    case GameEnd::kIdle:
      return "idle";
    case GameEnd::kClosed:
      return "closed";
    case GameEnd::kStopped:
      return "stopped";
    case GameEnd::kNotStarted:
      return "not-started";
    case GameEnd::kFault:
      return "fault";
    case GameEnd::kKilled:
      return "killed";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler that warns about unhandled enumerators can point at a new one.
  return "fault";
}

const char* refusal_name(Refusal r) {
  switch (r) {
    case Refusal::kGamesFull:
      return "games-full";
    case Refusal::kAddressGames:
      return "address-games";
    case Refusal::kAddressConnections:
      return "address-connections";
    case Refusal::kStopping:
      return "stopping";
    case Refusal::kHost:
      return "host";
    case Refusal::kOrigin:
      return "origin";
    case Refusal::kTooLarge:
      return "too-large";
    case Refusal::kWrongKeys:
      return "wrong-keys";
  }
  return "unknown";
}

std::string log_value(std::string_view text) {
  if (text.empty()) return "-";
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += (c > ' ' && c < 0x7f) ? c : '?';
  return out;
}

// Call with mutex_ held. It does not lock by itself, because its callers already hold the mutex
// and a std::mutex cannot be taken twice by one thread.
void ServerEvents::write(std::string_view line) {
  if (quiet_ || out_ == nullptr) return;
  // One write per line, so that the lines of processes sharing the stream
  // never interleave.
  std::string whole(line);
  whole += '\n';
  std::fwrite(whole.data(), 1, whole.size(), out_);
  // Sends the line out at once, even when out_ is a file or pipe that stdio would buffer.
  std::fflush(out_);
}

void ServerEvents::server_started(std::string_view address, int games, bool workshop) {
  std::lock_guard<std::mutex> hold(mutex_);
  write("server-started listen=" + log_value(address) + " games=" + std::to_string(games) +
        " workshop=" + (workshop ? "yes" : "no"));
}

void ServerEvents::server_stopping(size_t games_running) {
  std::lock_guard<std::mutex> hold(mutex_);
  write("server-stopping games=" + std::to_string(games_running));
}

void ServerEvents::server_stopped() {
  std::lock_guard<std::mutex> hold(mutex_);
  write("server-stopped");
}

void ServerEvents::game_started(std::string_view address, size_t games_running) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++started_;
  // The caller's figure is stored as given, not counted up here, so running_ cannot drift from
  // what the caller last said.
  running_ = games_running;
  write("game-started address=" + log_value(address) + " games=" + std::to_string(games_running));
}

void ServerEvents::game_ended(std::string_view address, Clock::duration length, GameEnd how,
                              size_t games_running) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++ended_[how];
  running_ = games_running;
  // The cast drops fractions: a game of 59.9 seconds is logged as 59.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(length).count();
  write("game-ended address=" + log_value(address) + " seconds=" + std::to_string(seconds) +
        " how=" + game_end_name(how) + " games=" + std::to_string(games_running));
}

// Call with mutex_ held. The first refusal of a new day starts the count again; today_ begins at
// -1, which no local day yields, so the very first refusal does so too.
void ServerEvents::count_today(int64_t day) {
  if (day != today_) {
    today_ = day;
    refusals_today_ = 0;
  }
  ++refusals_today_;
}

uint64_t ServerEvents::refusals_today() const {
  std::lock_guard<std::mutex> hold(mutex_);
  // The stored count is reset only by the next refusal, so after midnight it may still be
  // yesterday's; comparing the day here makes that read as 0.
  return today_ == local_day() ? refusals_today_ : 0;
}

// The minute runs from the last written line, not from the last refusal, so a steady flood still
// yields a line about once a minute. Refusals of one reason and address at 0, 10, 20 and 70
// seconds give a line at 0 and one at 70 with more=2.
void ServerEvents::refused(Refusal reason, std::string_view address, Clock::time_point now) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++refusals_[reason];
  count_today(local_day());
  const auto key = std::make_pair(reason, std::string(address));
  auto it = quieted_.find(key);
  if (it != quieted_.end() && now - it->second.last < kQuietTime) {
    ++it->second.more;
    return;
  }
  // Read before the entry is overwritten below, which sets the number of unwritten refusals back
  // to 0.
  const uint64_t more = it == quieted_.end() ? 0 : it->second.more;
  if (it == quieted_.end()) {
    // Empties the whole map, so it never holds more than 4096 entries. The unwritten counts go
    // with it, and the next refusal of any pair is written as if it were the first.
    if (quieted_.size() >= kMostQuieted) quieted_.clear();
    it = quieted_.emplace(key, Quieted{}).first;
  }
  it->second = Quieted{now, 0};
  std::string line = std::string("refused reason=") + refusal_name(reason) + " address=" + log_value(address);
  if (more > 0) line += " more=" + std::to_string(more);
  write(line);
}

void ServerEvents::workshop_login(std::string_view address) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++logins_;
  write("workshop-login address=" + log_value(address));
}

void ServerEvents::workshop_wrong_key(std::string_view address, int count, int limit) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++wrong_keys_;
  std::string line = "workshop-wrong-key address=" + log_value(address) + " wrong=" + std::to_string(count);
  line += " limit=" + std::to_string(limit);
  write(line);
  // From now until the window has passed, every key of the address is refused.
  if (count == limit) write("workshop-key-limit address=" + log_value(address));
}

void ServerEvents::quiz_published(std::string_view file_name, std::string_view address, bool replaced) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++publishes_;
  write("quiz-published file=" + log_value(file_name) + " address=" + log_value(address) +
        " replaced=" + (replaced ? "yes" : "no"));
}

void ServerEvents::quiz_removed(std::string_view file_name, std::string_view address) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++removals_;
  write("quiz-removed file=" + log_value(file_name) + " address=" + log_value(address));
}

void ServerEvents::quiz_restored(std::string_view file_name, std::string_view address) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++restores_;
  write("quiz-restored file=" + log_value(file_name) + " address=" + log_value(address));
}

std::string ServerEvents::metrics_text() const {
  std::lock_guard<std::mutex> hold(mutex_);
  // The callback runs while mutex_ is held, so it must not call a method of this object that
  // locks. With no callback set, the figures are all zero.
  const LockFigures lock = lock_figures_ ? lock_figures_() : LockFigures{};
  std::ostringstream out;
  metric(out, "gridwit_games_running", "gauge", "Games being played now.");
  out << "gridwit_games_running " << running_ << '\n';
  metric(out, "gridwit_games_started_total", "counter", "Games started.");
  out << "gridwit_games_started_total " << started_ << '\n';
  metric(out, "gridwit_games_ended_total", "counter", "Games ended, by how they ended.");
  for (GameEnd e : kEnds) out << "gridwit_games_ended_total{how=\"" << game_end_name(e) << "\"} " << count_of(ended_, e) << '\n';
  metric(out, "gridwit_refusals_total", "counter", "Requests and games refused, by reason.");
  for (Refusal r : kRefusals)
    out << "gridwit_refusals_total{reason=\"" << refusal_name(r) << "\"} " << count_of(refusals_, r) << '\n';
  metric(out, "gridwit_waiting_connections", "gauge", "Connections that are not games yet.");
  out << "gridwit_waiting_connections " << waiting_ << '\n';
  metric(out, "gridwit_workshop_logins_total", "counter", "Workshop sessions opened with the key.");
  out << "gridwit_workshop_logins_total " << logins_ << '\n';
  metric(out, "gridwit_workshop_wrong_keys_total", "counter", "Wrong workshop keys given.");
  out << "gridwit_workshop_wrong_keys_total " << wrong_keys_ << '\n';
  metric(out, "gridwit_workshop_publishes_total", "counter", "Quizzes published from the workshop.");
  out << "gridwit_workshop_publishes_total " << publishes_ << '\n';
  metric(out, "gridwit_workshop_removals_total", "counter", "Quizzes removed from the workshop.");
  out << "gridwit_workshop_removals_total " << removals_ << '\n';
  metric(out, "gridwit_workshop_restores_total", "counter", "Quizzes restored from the workshop.");
  out << "gridwit_workshop_restores_total " << restores_ << '\n';
  metric(out, "gridwit_folder_lock_waits_total", "counter",
         "Takes of the data folder's lock that waited for another program.");
  out << "gridwit_folder_lock_waits_total " << lock.waits << '\n';
  metric(out, "gridwit_folder_lock_wait_seconds_total", "counter", "Time spent waiting for the data folder's lock.");
  out << "gridwit_folder_lock_wait_seconds_total " << lock.wait_seconds << '\n';
  metric(out, "gridwit_folder_lock_timeouts_total", "counter", "Waits for the data folder's lock that gave up.");
  out << "gridwit_folder_lock_timeouts_total " << lock.timeouts << '\n';
  return out.str();
}

ServerEvents& server_events() {
  // Built on the first call; the language makes that safe when several threads arrive together,
  // and all of them get the same object.
  static ServerEvents events;
  return events;
}

}  // namespace web
