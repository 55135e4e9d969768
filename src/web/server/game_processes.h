// The server's children, one per game, each with a working folder of its
// own inside the server's private temporary folder. A child's folder is
// removed when the child has ended, however it ended.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace web {

class GameProcesses {
 public:
  GameProcesses() = default;
  GameProcesses(const GameProcesses&) = delete;
  GameProcesses& operator=(const GameProcesses&) = delete;
  ~GameProcesses();

  // Makes the private folder (mode 0700) in TMPDIR; false with `error` set.
  bool make_root(std::string& error);

  // Forks a child that runs `child` in a new working folder (its current
  // directory) and must not return. Signals stay blocked across the fork;
  // the child unblocks what it wants. -1 when no child could be made.
  pid_t start(const std::function<void(const std::string& folder)>& child);

  // Collects every child that has ended and removes its folder; the ones
  // collected.
  std::vector<pid_t> reap();
  // Sends `signal` to every child.
  void signal_all(int signal);
  size_t count() const { return children_.size(); }

 private:
  std::string root_;
  std::map<pid_t, std::string> children_;  // pid -> working folder
};

}  // namespace web
