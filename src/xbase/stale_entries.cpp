#include <time.h>

#include <cerrno>
#include <chrono>

#include "xbase/failover.h"
#include "xbase/file_system.h"

namespace xbase {

namespace {

using Clock = std::chrono::steady_clock;

// Tries on a local disk too (where ESTALE never comes), and the pause
// between tries once the first ones have failed.
constexpr int kStaleTries = 5;
constexpr long kStalePauseNs = 20'000'000;

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

template <typename Call>
std::unique_ptr<File> fresh(FileSystem& fs, const std::string& path, Call call) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(failover_ms());
  for (int tries = 1;; ++tries) {
    std::unique_ptr<File> file = call();
    if (file || errno != ESTALE) return file;
    if (tries >= kStaleTries && Clock::now() >= deadline) {
      errno = ESTALE;
      return nullptr;
    }
    // Looking at the folder and the path again renews the entries.
    FileStatus ignored;
    fs.status(folder_of(path), &ignored);
    fs.status(path, &ignored);
    if (tries >= 2) {
      timespec pause{0, kStalePauseNs};
      nanosleep(&pause, nullptr);
    }
  }
}

}  // namespace

std::unique_ptr<File> open_fresh(FileSystem& fs, const std::string& path, bool writable) {
  return fresh(fs, path, [&] { return fs.open(path, writable); });
}

std::unique_ptr<File> create_fresh(FileSystem& fs, const std::string& path, unsigned mode) {
  return fresh(fs, path, [&] { return fs.create(path, mode); });
}

}  // namespace xbase
