#include "web/server/game_processes.h"

#include <sys/stat.h>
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
  while (!games_.empty()) remove(games_.begin()->first);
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

uint64_t GameProcesses::add(const std::string& address) {
  Game game;
  if (!make_private_folder(root_ + "/game.XXXXXX", game.folder)) return 0;
  game.address = address;
  const uint64_t id = ++last_id_;
  games_.emplace(id, std::move(game));
  return id;
}

Game* GameProcesses::find(uint64_t id) {
  auto it = games_.find(id);
  return it == games_.end() ? nullptr : &it->second;
}

uint64_t GameProcesses::of_process(pid_t pid) const {
  auto it = by_process_.find(pid);
  return it == by_process_.end() ? 0 : it->second;
}

void GameProcesses::started(uint64_t id, pid_t pid) {
  Game* game = find(id);
  if (game == nullptr || pid <= 0) return;
  game->pid = pid;
  by_process_[pid] = id;
}

void GameProcesses::remove(uint64_t id) {
  auto it = games_.find(id);
  if (it == games_.end()) return;
  Game& game = it->second;
  if (game.pid > 0) by_process_.erase(game.pid);
  if (game.resume_channel >= 0) close(game.resume_channel);
  remove_folder(game.folder);
  games_.erase(it);
}

}  // namespace web
