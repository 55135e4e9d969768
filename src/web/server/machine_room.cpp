#include "web/server/machine_room.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

namespace web {

namespace {

// Processes kept for the server, its workshop and what it starts besides.
constexpr uint64_t kSpareTasks = 16;

// The first number in a file, or 0 when it holds none ("max").
uint64_t number_in(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word)) return 0;
  uint64_t n = 0;
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  return ec == std::errc() ? n : 0;
}

uint64_t at_most(uint64_t limit, uint64_t n) { return n == 0 ? limit : (limit == 0 ? n : std::min(limit, n)); }

// The least limit named in `file` of this process's control group and the
// groups above it (cgroup v2), 0 when there is none.
uint64_t control_group_limit(const std::string& file) {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  std::string path;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) == 0) path = line.substr(3);
  }
  uint64_t limit = 0;
  while (!path.empty()) {
    limit = at_most(limit, number_in("/sys/fs/cgroup" + path + "/" + file));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path == "/") break;
    path = slash == 0 ? std::string() : path.substr(0, slash);
  }
  return limit;
}

}  // namespace

int games_for(uint64_t memory, uint64_t tasks) {
  uint64_t games = kMostDefaultGames;
  if (memory != 0) games = std::min(games, memory / kMemoryPerGame);
  if (tasks != 0) games = std::min(games, tasks > kSpareTasks ? tasks - kSpareTasks : 0);
  return static_cast<int>(std::max<uint64_t>(games, 1));
}

int default_games() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  uint64_t memory = pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) / 2 : 0;
  memory = at_most(memory, control_group_limit("memory.max"));
  uint64_t tasks = control_group_limit("pids.max");
  rlimit processes{};
  if (getrlimit(RLIMIT_NPROC, &processes) == 0 && processes.rlim_cur != RLIM_INFINITY) {
    tasks = at_most(tasks, static_cast<uint64_t>(processes.rlim_cur));
  }
  return games_for(memory, tasks);
}

}  // namespace web
