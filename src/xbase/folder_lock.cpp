#include "xbase/folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "xbase/file_names.h"
#include "xbase/table_kit.h"

namespace xbase {

namespace {

using Clock = std::chrono::steady_clock;

// Once the deadline has passed, the timer goes on ringing this often, so a
// ring that came just before the wait began cannot leave it waiting.
constexpr long kRingAgainNs = 10'000'000;
// Without a timer a wait is a try this often.
constexpr long kTryAgainNs = 20'000'000;

void on_ring(int) {}

enum class LockResult { kHeld, kTimedOut, kNoLocks };

// A timer signal to this thread, caught without SA_RESTART, that ends a wait
// in flock at the deadline. It is set up only when a wait must block, once
// for all the waits of one taking of the lock, and taken down, with the
// signal's handler and mask as they were, when the taking ends.
class DeadlineRing {
 public:
  explicit DeadlineRing(Clock::time_point deadline) : deadline_(deadline) {}
  ~DeadlineRing() {
    if (!started_) return;
    if (timed_) timer_delete(timer_);
    pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
    sigaction(SIGRTMIN, &handler_before_, nullptr);
  }
  DeadlineRing(const DeadlineRing&) = delete;
  DeadlineRing& operator=(const DeadlineRing&) = delete;

  bool passed() const { return Clock::now() >= deadline_; }

  // True when a blocking wait will be ended at the deadline.
  bool start() {
    if (started_) return timed_;
    started_ = true;
    const int ring = SIGRTMIN;
    struct sigaction catcher {};
    catcher.sa_handler = on_ring;
    sigemptyset(&catcher.sa_mask);
    sigaction(ring, &catcher, &handler_before_);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, ring);
    pthread_sigmask(SIG_UNBLOCK, &unblock, &mask_before_);

    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = ring;
    ev._sigev_un._tid = static_cast<pid_t>(gettid());  // sigev_notify_thread_id
    timed_ = timer_create(CLOCK_MONOTONIC, &ev, &timer_) == 0;
    if (timed_) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline_ - Clock::now()).count();
      itimerspec when{};
      // A zero first ring would disarm the timer.
      const long long first = left > 0 ? left : 1;
      when.it_value.tv_sec = static_cast<time_t>(first / 1'000'000'000);
      when.it_value.tv_nsec = static_cast<long>(first % 1'000'000'000);
      when.it_interval.tv_nsec = kRingAgainNs;
      timer_settime(timer_, 0, &when, nullptr);
    }
    return timed_;
  }

 private:
  Clock::time_point deadline_;
  bool started_ = false;
  bool timed_ = false;
  timer_t timer_{};
  struct sigaction handler_before_ {};
  sigset_t mask_before_{};
};

// Waits for the lock (`operation` LOCK_SH or LOCK_EX) in the kernel, so that
// waiters take it in turn as soon as it is free (a loop of tries would let
// some lose every time), until the ring's deadline.
LockResult lock_before_deadline(int fd, int operation, DeadlineRing& ring) {
  if (::flock(fd, operation | LOCK_NB) == 0) return LockResult::kHeld;
  if (errno != EWOULDBLOCK && errno != EINTR) return LockResult::kNoLocks;
  if (ring.passed()) return LockResult::kTimedOut;
  // Without a timer only tries are safe.
  const bool timed = ring.start();
  for (;;) {
    if (::flock(fd, timed ? operation : operation | LOCK_NB) == 0) return LockResult::kHeld;
    if (errno != EINTR && errno != EWOULDBLOCK) return LockResult::kNoLocks;
    // Another signal may end the wait early: it goes on until the deadline.
    if (ring.passed()) return LockResult::kTimedOut;
    if (!timed) {
      timespec pause{0, kTryAgainNs};
      nanosleep(&pause, nullptr);
    }
  }
}

// Read-write and made when missing; read-only when another user made it and
// the permission bits allow no more (flock needs no write access).
int open_lock_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

// Closes a file descriptor when it goes out of scope (and with it its lock).
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int take() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

bool FolderLock::acquire(const std::string& prefix, int wait_ms, LockKind kind) {
  release();
  // The lock files are always the real disk's: flock needs a descriptor of
  // its own, which no other file system of the seam could give.
  FileSystem& disk = real_disk();
  Descriptor lock(open_lock_file(name_for_writing(prefix + kFolderLockFile, disk)));
  if (lock.get() < 0) return true;
  DeadlineRing ring(Clock::now() + std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0));

  // Through the turnstile: held while this process waits for the lock
  // itself, so that no reader comes past a waiting writer. A turnstile that
  // cannot be made or locked is passed by.
  Descriptor turnstile(open_lock_file(name_for_writing(prefix + kFolderTurnstileFile, disk)));
  if (turnstile.get() >= 0 && lock_before_deadline(turnstile.get(), LOCK_EX, ring) == LockResult::kTimedOut)
    return false;

  switch (lock_before_deadline(lock.get(), kind == LockKind::kShared ? LOCK_SH : LOCK_EX, ring)) {
    case LockResult::kHeld:
      fd_ = lock.take();
      kind_ = kind;
      return true;
    case LockResult::kNoLocks:
      return true;
    case LockResult::kTimedOut:
      break;
  }
  return false;
}

void FolderLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

FileIdentity file_identity(const std::string& path, FileSystem& fs) {
  const std::string found = resolve_file_name(path, fs);
  FileStatus st;
  if (found.empty() || !fs.status(found, &st)) return {};
  return {st.device, st.inode};
}

}  // namespace xbase
