// How each game is played, as the server sees it without asking the game:
// one record per game in memory that the server shares with its games
// (made before any game is forked). The game writes its record as it goes;
// the server reads the records when it is full and a new player comes, to
// choose a game that nobody plays to give way.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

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

// The shared records: an anonymous shared mapping, so every process forked
// after it was made sees the same bytes.
class ActivityBoard {
 public:
  explicit ActivityBoard(size_t records);
  ~ActivityBoard();
  ActivityBoard(const ActivityBoard&) = delete;
  ActivityBoard& operator=(const ActivityBoard&) = delete;

  // A free record, now kStarting; null when every record is taken.
  GameActivity* take(int64_t now_ms);
  void give_back(GameActivity* record);
  size_t size() const { return size_; }

 private:
  GameActivity* records_ = nullptr;
  size_t size_ = 0;
  size_t next_ = 0;  // where the search for a free record starts
};

}  // namespace web
