// The game starter: a small process that the server forks at start, before
// it holds any key, session or connection, and that forks every game. The
// server hands it each game's connection over a Unix socket (with the
// game's resume channel, token and working folder); the starter forks the
// game and says which process it is, and when it has ended. So a game,
// which faces the page's input, is a copy of the starter's small quiet
// memory and never of the server's secrets.
//
// When the starter dies, its games go on and become the server's own
// children (the server is their subreaper); the server starts another by
// running this program again, as a fresh image: a fork of the server as it
// is then would carry its secrets.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "web/game/game_runner.h"
#include "web/game/resume_channel.h"

namespace web {

// The first argument that makes gridwit-web a game starter, its channel
// on descriptor 3, the server's own arguments following.
inline constexpr const char* kGameStarterFlag = "--game-starter";
inline constexpr int kGameStarterChannel = 3;

// A start order's number when the game's activity record (a memfd) comes
// after its socket and resume channel.
inline constexpr int32_t kWithActivity = 1;

// What the server and the starter tell each other, one message each.
struct StarterMessage {
  enum class Kind : uint8_t {
    kStart = 1,  // server: fork this game (its socket and resume channel come with it)
    kSignal,     // server: send `number` to every game
    kStarted,    // starter: game `id` is process `number`
    kFailed,     // starter: game `id` could not be made
    kEnded,      // starter: process `number` has ended, with `wait_status`
  };
  Kind kind = Kind::kStart;
  uint64_t id = 0;
  int32_t number = 0;  // kStart: kWithActivity when the game's record comes last
  bool ipv6 = false;
  int32_t grace_seconds = 0;  // 0: the game cannot be taken back
  int32_t wait_status = 0;
  GameToken token{};
  std::string folder;   // the game's working folder
  std::string request;  // the upgrade request as the server read it
};

std::string encode_starter_message(const StarterMessage& message);
bool decode_starter_message(const std::string& bytes, StarterMessage& message);

// The server's side of the starter process.
class GameStarter {
 public:
  // `args` are the program's own arguments, for a starter run again.
  explicit GameStarter(std::vector<std::string> args) : args_(std::move(args)) {}
  ~GameStarter();
  GameStarter(const GameStarter&) = delete;
  GameStarter& operator=(const GameStarter&) = delete;

  // Forks the starter now, which makes every game with `run_game`; false
  // with `error` set. Makes this process the subreaper of its games.
  bool launch(const GameRunner& run_game, std::string& error);
  // Another starter after one died, by running this program afresh.
  bool relaunch(std::string& error);
  // The starter's process has been reaped: its channel is closed.
  void lost();
  // Closes the channel, at which the starter ends, and waits for it.
  void finish();

  pid_t pid() const { return pid_; }
  int channel() const { return channel_; }

 private:
  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int channel_ = -1;
};

// The starter's loop, on `channel` until the server closes it.
[[noreturn]] void run_game_starter(int channel, const GameRunner& run_game);

}  // namespace web
