// How each game is played, as the server sees it without asking the game:
// one record per game in memory that the server shares with that game. The
// game writes its record as it goes; the server reads the records when it
// is full and a new player comes, to choose a game that nobody plays to
// give way.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace web {

enum class GamePhase : uint8_t {
  kFree,      // no game
  kStarting,  // upgraded, the page's start message not yet come
  kPlaying,   // its page is there
  kAway,      // its page went away; waiting to be taken back
};

struct GameActivity {
  std::atomic<uint8_t> phase{0};
  // Monotonic milliseconds: since the upgrade, the page's last message, or
  // the page's leaving.
  std::atomic<int64_t> since_ms{0};

  void set(GamePhase p, int64_t now_ms) {
    since_ms.store(now_ms);
    phase.store(static_cast<uint8_t>(p));
  }
  void touched(int64_t now_ms) { since_ms.store(now_ms); }
  GamePhase current() const { return static_cast<GamePhase>(phase.load()); }
};

static_assert(std::atomic<uint8_t>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "records shared between processes must not need a lock");

// A game's record in memory of its own (a memfd), which the game maps too
// once it is handed the descriptor: the server makes it before the game is
// forked, whoever forks it.
class SharedActivity {
 public:
  SharedActivity() = default;
  ~SharedActivity();
  SharedActivity(SharedActivity&& other) noexcept { *this = std::move(other); }
  SharedActivity& operator=(SharedActivity&& other) noexcept;
  SharedActivity(const SharedActivity&) = delete;
  SharedActivity& operator=(const SharedActivity&) = delete;

  // Makes the record, kStarting since `now_ms`; false when it cannot.
  bool make(int64_t now_ms);
  GameActivity* record() const { return record_; }
  // The descriptor to hand to the game, -1 once let go.
  int fd() const { return fd_; }
  void close_fd();

 private:
  GameActivity* record_ = nullptr;
  int fd_ = -1;
};

// The game's side: maps the record of `fd` and closes `fd`; null when it
// cannot be mapped.
GameActivity* map_activity(int fd);

}  // namespace web
