#include "platform/xbase/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/xbase/file_names.h"
#include "platform/xbase/table_kit.h"

namespace xbase {

namespace {

constexpr int kRetryMs = 20;

// Read-write and made when missing; read-only when another user made it and
// the permission bits allow no more (flock needs no write access).
int open_lock_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

}  // namespace

bool FolderLock::acquire(const std::string& prefix, int wait_ms) {
  release();
  const int fd = open_lock_file(name_for_writing(prefix + kFolderLockFile));
  if (fd < 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      // No locks on this file system.
      ::close(fd);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
  }
}

void FolderLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

FileIdentity file_identity(const std::string& path) {
  const std::string found = resolve_file_name(path);
  struct stat st;
  if (found.empty() || ::stat(found.c_str(), &st) != 0) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace xbase
