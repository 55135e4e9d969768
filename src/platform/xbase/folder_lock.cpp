#include "platform/xbase/folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/xbase/file_names.h"
#include "platform/xbase/table_kit.h"

namespace xbase {

namespace {

// Once the deadline has passed, the timer goes on ringing this often, so a
// ring that came just before the wait began cannot leave it waiting.
constexpr long kRingAgainNs = 10'000'000;

void on_ring(int) {}

enum class LockResult { kHeld, kTimedOut, kNoLocks };

// Waits for the lock in the kernel, so that waiters take it in turn as soon
// as it is free (a loop of tries would let some lose every time); a timer
// signal to this thread, caught without SA_RESTART, ends the wait at the
// deadline.
LockResult lock_before_deadline(int fd, int wait_ms) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::kHeld;
  if (errno != EWOULDBLOCK && errno != EINTR) return LockResult::kNoLocks;
  if (wait_ms <= 0) return LockResult::kTimedOut;

  const int ring = SIGRTMIN;
  struct sigaction catcher {};
  struct sigaction before {};
  catcher.sa_handler = on_ring;
  sigemptyset(&catcher.sa_mask);
  sigaction(ring, &catcher, &before);
  sigset_t unblock;
  sigset_t mask_before;
  sigemptyset(&unblock);
  sigaddset(&unblock, ring);
  pthread_sigmask(SIG_UNBLOCK, &unblock, &mask_before);

  sigevent ev{};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = ring;
  ev._sigev_un._tid = static_cast<pid_t>(gettid());  // sigev_notify_thread_id
  timer_t timer{};
  const bool timed = timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0;
  if (timed) {
    itimerspec when{};
    when.it_value.tv_sec = wait_ms / 1000;
    when.it_value.tv_nsec = static_cast<long>(wait_ms % 1000) * 1'000'000;
    when.it_interval.tv_nsec = kRingAgainNs;
    timer_settime(timer, 0, &when, nullptr);
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  LockResult result = LockResult::kTimedOut;
  for (;;) {
    // Without a timer only tries are safe.
    if (::flock(fd, timed ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) {
      result = LockResult::kHeld;
      break;
    }
    if (errno != EINTR && errno != EWOULDBLOCK) {
      result = LockResult::kNoLocks;
      break;
    }
    // Another signal may end the wait early: it goes on until the deadline.
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (!timed) {
      timespec pause{0, 20'000'000};
      nanosleep(&pause, nullptr);
    }
  }

  if (timed) timer_delete(timer);
  pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
  sigaction(ring, &before, nullptr);
  return result;
}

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
  switch (lock_before_deadline(fd, wait_ms)) {
    case LockResult::kHeld:
      fd_ = fd;
      return true;
    case LockResult::kNoLocks:
      ::close(fd);
      return true;
    case LockResult::kTimedOut:
      break;
  }
  ::close(fd);
  return false;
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
