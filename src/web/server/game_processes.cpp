#include "web/server/game_processes.h"

#include <sys/stat.h>
#include <stdio.h>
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

// Removes what is in `folder`, keeping it; false when the folder is not
// there or something stays.
bool empty_folder(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);
  }
  if (ec) return false;
  return std::filesystem::is_empty(folder, ec) && !ec;
}

// More emptied folders than this are removed.
constexpr size_t kMostFreeFolders = 10000;

}  // namespace

GameProcesses::~GameProcesses() {
  while (!games_.empty()) remove(games_.begin()->first, false);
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
  const uint64_t id = ++last_id_;
  // The root is the server's alone (mode 0700): no one else can take a
  // name in it.
  game.folder = root_ + "/game." + std::to_string(id);
  if (!free_folders_.empty()) {
    // A spare folder under the game's name; a rename makes no inode.
    if (::rename(free_folders_.back().c_str(), game.folder.c_str()) != 0) remove_folder(free_folders_.back());
    free_folders_.pop_back();
  }
  game.address = address;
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

void GameProcesses::remove(uint64_t id, bool reuse) {
  auto it = games_.find(id);
  if (it == games_.end()) return;
  Game& game = it->second;
  if (game.pid > 0) by_process_.erase(game.pid);
  if (game.resume_channel >= 0) close(game.resume_channel);
  // A game not seen to end may still be at work in its folder. A spare
  // folder is named apart from the games' own.
  const std::string spare = root_ + "/spare." + std::to_string(id);
  if (reuse && free_folders_.size() < kMostFreeFolders && empty_folder(game.folder) &&
      ::rename(game.folder.c_str(), spare.c_str()) == 0)
    free_folders_.push_back(spare);
  else
    remove_folder(game.folder);
  games_.erase(it);
}

}  // namespace web
