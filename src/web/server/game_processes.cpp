#include "web/server/game_processes.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace web {

namespace {

std::string temporary_folder() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = t != nullptr && *t != '\0' ? t : "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

bool make_private_folder(const std::string& pattern, std::string& made) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return false;
  made = name.data();
  return true;
}

void remove_folder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

GameProcesses::~GameProcesses() {
  signal_all(SIGKILL);
  for (auto& [pid, folder] : children_) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    remove_folder(folder);
  }
  if (!root_.empty()) remove_folder(root_);
}

bool GameProcesses::make_root(std::string& error) {
  // mkdtemp makes the folder with mode 0700.
  if (!make_private_folder(temporary_folder() + "gridwit-web.XXXXXX", root_)) {
    error = std::string("cannot make a temporary folder in ") + temporary_folder() + ": " + std::strerror(errno);
    root_.clear();
    return false;
  }
  return true;
}

pid_t GameProcesses::start(const std::function<void(const std::string& folder)>& child) {
  std::string folder;
  if (!make_private_folder(root_ + "/game.XXXXXX", folder)) return -1;
  // A stop that comes during the fork waits until the child has its own
  // handlers.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(1);
    child(folder);
    _exit(0);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    remove_folder(folder);
    return -1;
  }
  children_[pid] = folder;
  return pid;
}

std::vector<pid_t> GameProcesses::reap() {
  std::vector<pid_t> ended;
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return ended;
    auto it = children_.find(pid);
    if (it == children_.end()) continue;
    remove_folder(it->second);
    children_.erase(it);
    ended.push_back(pid);
  }
}

void GameProcesses::signal_all(int signal) {
  for (auto& [pid, folder] : children_) kill(pid, signal);
}

}  // namespace web
