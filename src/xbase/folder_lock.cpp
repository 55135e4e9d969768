#include "xbase/folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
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

std::atomic<FlockCall> flock_for_tests{nullptr};

int flock_call(int fd, int operation) {
  const FlockCall call = flock_for_tests.load();
  return call != nullptr ? call(fd, operation) : ::flock(fd, operation);
}

enum class LockResult { kHeld, kTimedOut, kNoLocks, kFailed };

// The answers of a file system that has no locks at all; any other error is
// a lock that failed this time (a server of a network file system lost, a
// stale handle) and is tried again.
bool means_no_locks(int error) {
  return error == ENOLCK || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL;
}

// The answers of a folder where the lock file cannot be made: read-only, or
// not there at all. Others (a lost server, a stale entry) pass.
bool cannot_be_made(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR;
}

LockResult refused(int error) { return means_no_locks(error) ? LockResult::kNoLocks : LockResult::kFailed; }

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
LockResult wait_before_deadline(int fd, int operation, DeadlineRing& ring);

LockWaitCounts g_own_counts;
LockWaitCounts* g_counts = &g_own_counts;

// A taking that found the lock held: its wait is counted, and how it ended.
LockResult lock_before_deadline(int fd, int operation, DeadlineRing& ring) {
  if (flock_call(fd, operation | LOCK_NB) == 0) return LockResult::kHeld;
  if (errno != EWOULDBLOCK && errno != EINTR) return refused(errno);
  // Counted as it begins, so that a wait that lasts is seen while it lasts.
  g_counts->waits.fetch_add(1, std::memory_order_relaxed);
  const Clock::time_point began = Clock::now();
  const LockResult result = wait_before_deadline(fd, operation, ring);
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count();
  g_counts->wait_microseconds.fetch_add(static_cast<uint64_t>(us), std::memory_order_relaxed);
  if (result == LockResult::kTimedOut) g_counts->timeouts.fetch_add(1, std::memory_order_relaxed);
  return result;
}

LockResult wait_before_deadline(int fd, int operation, DeadlineRing& ring) {
  if (ring.passed()) return LockResult::kTimedOut;
  // Without a timer only tries are safe.
  const bool timed = ring.start();
  for (;;) {
    if (flock_call(fd, timed ? operation : operation | LOCK_NB) == 0) return LockResult::kHeld;
    if (errno != EINTR && errno != EWOULDBLOCK) return refused(errno);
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

// One try through the turnstile to the lock: the lock's descriptor in
// *held when it is taken.
// The lock files are always the real disk's: flock needs a descriptor of
// its own, which no other file system of the seam could give.
LockResult try_once(const std::string& prefix, LockKind kind, DeadlineRing& ring, int* held) {
  Descriptor lock(open_lock_file(name_for_writing(prefix + kFolderLockFile, real_disk())));
  if (lock.get() < 0) return cannot_be_made(errno) ? LockResult::kNoLocks : LockResult::kFailed;

  // Through the turnstile: held while this process waits for the lock
  // itself, so that no reader comes past a waiting writer. A turnstile that
  // cannot be made or locked is passed by.
  Descriptor turnstile(open_lock_file(name_for_writing(prefix + kFolderTurnstileFile, real_disk())));
  if (turnstile.get() >= 0) {
    const LockResult passed = lock_before_deadline(turnstile.get(), LOCK_EX, ring);
    if (passed == LockResult::kTimedOut || passed == LockResult::kFailed) return passed;
  }

  const LockResult result = lock_before_deadline(lock.get(), kind == LockKind::kShared ? LOCK_SH : LOCK_EX, ring);
  if (result == LockResult::kHeld) *held = lock.take();
  return result;
}

}  // namespace

LockWaitCounts& lock_wait_counts() { return *g_counts; }

void count_lock_waits_in(LockWaitCounts* counts) { g_counts = counts != nullptr ? counts : &g_own_counts; }

bool FolderLock::acquire(const std::string& prefix, int wait_ms, LockKind kind) {
  release();
  if (wait_ms < 0) wait_ms = folder_lock_wait_ms();
  DeadlineRing ring(Clock::now() + std::chrono::milliseconds(wait_ms));
  for (;;) {
    switch (try_once(prefix, kind, ring, &fd_)) {
      case LockResult::kHeld:
        kind_ = kind;
        return true;
      case LockResult::kNoLocks:
        return true;
      case LockResult::kTimedOut:
        return false;
      case LockResult::kFailed:
        break;
    }
    if (ring.passed()) return false;
    timespec pause{0, kTryAgainNs};
    nanosleep(&pause, nullptr);
  }
}

void FolderLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

void set_flock_for_tests(FlockCall call) { flock_for_tests.store(call); }

FileIdentity file_identity(const std::string& path, FileSystem& fs) {
  const std::string found = resolve_file_name(path, fs);
  FileStatus st;
  if (found.empty() || !fs.status(found, &st)) return {};
  return {st.device, st.inode};
}

}  // namespace xbase
