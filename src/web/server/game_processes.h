// The server's games, each known by a number of its own from the moment
// its connection is handed on, and by its process once the game starter
// has forked it: the client's address it counts against, its working folder
// inside the server's private temporary folder, and the channel that hands
// it a returning page.
//
// A game's folder is named here and made by the game's own process, and
// emptied when the game has ended, however it ended; an emptied folder is
// kept (as spare.N) for a later game. Making and removing a folder for every game is
// what costs most in a burst of new games (a file system's search for a
// free inode among those just freed), and the server's loop makes none.
#pragma once

#include <chrono>

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "web/game/game_activity.h"
#include "web/game/resume_channel.h"

namespace web {

struct Game {
  std::string address;
  std::string folder;
  pid_t pid = -1;           // -1 until the starter has said
  int resume_channel = -1;  // the server's end; -1: the game cannot be taken back
  GameToken token{};
  // The starter that forked it has died: the game is the server's child.
  bool adopted = false;
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
  // How it is played, as the game itself says (shared with its process).
  SharedActivity activity;
};

class GameProcesses {
 public:
  GameProcesses() = default;
  GameProcesses(const GameProcesses&) = delete;
  GameProcesses& operator=(const GameProcesses&) = delete;
  // Removes every folder left, closes every channel.
  ~GameProcesses();

  // Makes the private folder (mode 0700) in TMPDIR; false with `error` set.
  bool make_root(std::string& error);

  // A new game, its working folder named: one that an ended game left
  // empty, or a new name, for the game to make (mode 0700).
  uint64_t add(const std::string& address);
  Game* find(uint64_t id);
  // The game of a process; 0 when none.
  uint64_t of_process(pid_t pid) const;
  void started(uint64_t id, pid_t pid);
  // The game has ended or was never started: its channel goes, and its
  // folder is emptied for another game when `reuse` (its process was seen
  // to end), else removed.
  void remove(uint64_t id, bool reuse);

  size_t count() const { return games_.size(); }
  std::map<uint64_t, Game>& all() { return games_; }

 private:
  std::string root_;
  uint64_t last_id_ = 0;
  std::map<uint64_t, Game> games_;
  std::map<pid_t, uint64_t> by_process_;
  std::vector<std::string> free_folders_;
};

}  // namespace web
