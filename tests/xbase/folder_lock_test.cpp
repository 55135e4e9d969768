#include "xbase/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "xbase/failover.h"
#include "xbase/test_support.h"

namespace {

// True when /proc/locks shows a process blocked in a wait for a lock on the
// file with inode `inode`.
bool someone_waits_on(ino_t inode) {
  std::ifstream locks("/proc/locks");
  std::string line;
  const std::string tail = ":" + std::to_string(inode) + " ";
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos && line.find(tail) != std::string::npos) return true;
  }
  return false;
}

// Another process holding the folder's lock. With `until_a_waiter` it lets
// go as soon as another process waits for the lock in the kernel (and exits
// 0), or after a minute without one (exit 2); otherwise it holds the lock
// until the test ends.
class Holder {
 public:
  Holder(const std::string& lock_path, bool until_a_waiter) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT, 0666);
      struct stat st {};
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) ::_exit(1);
      const char c = 'y';
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (std::chrono::steady_clock::now() < end) {
        if (until_a_waiter && someone_waits_on(st.st_ino)) ::_exit(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      ::_exit(2);
    }
    ::close(ready[1]);
    char c = 'n';
    held_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
  }
  ~Holder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool held() const { return held_; }
  // The holder's exit code once it has ended.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
  bool held_ = false;
};

TEST(FolderLockTest, AWaiterWaitsInTheKernelAndTakesTheLockWhenItIsFree) {
  xbase_test::ScratchDir dir;
  const std::string prefix = dir.path() + "/";
  Holder holder(prefix + xbase::kFolderLockFile, true);
  ASSERT_TRUE(holder.held());
  xbase::FolderLock lock;
  EXPECT_TRUE(lock.acquire(prefix, 120'000));
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(holder.wait(), 0) << "the waiter was never seen waiting for the lock";
}

TEST(FolderLockTest, AWaitThatTimesOutLeavesNoSignalOrMaskBehind) {
  xbase_test::ScratchDir dir;
  const std::string prefix = dir.path() + "/";
  Holder holder(prefix + xbase::kFolderLockFile, false);
  ASSERT_TRUE(holder.held());
  sigset_t mask_before;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask_before);

  xbase::FolderLock lock;
  EXPECT_FALSE(lock.acquire(prefix, 50));
  EXPECT_FALSE(lock.held());

  struct sigaction now {};
  sigaction(SIGRTMIN, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigset_t mask_after;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
  for (int sig = 1; sig < NSIG; ++sig) EXPECT_EQ(sigismember(&mask_before, sig), sigismember(&mask_after, sig));
}

// Processes that take the folder's lock through FolderLock, each from its
// start until the test ends it: with `loop_ms` > 0 each takes it, holds it
// that long, lets it go and takes it again at once, for as long as it runs.
class Takers {
 public:
  Takers(const std::string& prefix, int count, xbase::LockKind kind, int loop_ms) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(stop_) != 0) return;
    for (int i = 0; i < count; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(ready[0]);
        ::close(stop_[1]);
        run(prefix, kind, loop_ms, ready[1], stop_[0], i);
      }
      pids_.push_back(pid);
    }
    ::close(ready[1]);
    ::close(stop_[0]);
    for (int i = 0; i < count; ++i) {
      char c = 'n';
      if (::read(ready[0], &c, 1) != 1 || c != 'y') return;
    }
    ::close(ready[0]);
    all_held_ = true;
  }
  ~Takers() {
    ::close(stop_[1]);
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  // True when each of them held the lock once.
  bool all_held() const { return all_held_; }

 private:
  // Holds until the stop pipe closes (a read then returns at once), at most
  // a minute.
  [[noreturn]] static void run(const std::string& prefix, xbase::LockKind kind, int loop_ms, int ready, int stop,
                               int n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Their holds are spread over the loop, so that one of them always holds.
    if (loop_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(loop_ms * n / 4));
    bool told = false;
    do {
      xbase::FolderLock lock;
      if (!lock.acquire(prefix, 60'000, kind) || !lock.held()) ::_exit(1);
      if (!told) {
        const char c = 'y';
        if (::write(ready, &c, 1) != 1) ::_exit(1);
        told = true;
      }
      pollfd p{stop, POLLIN, 0};
      if (::poll(&p, 1, loop_ms > 0 ? loop_ms : 60'000) != 0) ::_exit(0);
    } while (std::chrono::steady_clock::now() < end);
    ::_exit(2);
  }
  std::vector<pid_t> pids_;
  int stop_[2] = {-1, -1};
  bool all_held_ = false;
};

TEST(FolderLockTest, ReadersShareTheLockAndAWriterWaitsForThemAll) {
  xbase_test::ScratchDir dir;
  const std::string prefix = dir.path() + "/";
  Takers readers(prefix, 3, xbase::LockKind::kShared, 0);
  ASSERT_TRUE(readers.all_held());

  xbase::FolderLock lock;
  EXPECT_TRUE(lock.acquire_shared(prefix, 0)) << "a fourth reader waited for the other three";
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(lock.kind(), xbase::LockKind::kShared);
  xbase::FolderLock writer;
  EXPECT_FALSE(writer.acquire(prefix, 50)) << "a writer came in among readers";
  EXPECT_FALSE(writer.held());
}

TEST(FolderLockTest, AWriterKeepsReadersOut) {
  xbase_test::ScratchDir dir;
  const std::string prefix = dir.path() + "/";
  Takers writer(prefix, 1, xbase::LockKind::kExclusive, 0);
  ASSERT_TRUE(writer.all_held());
  xbase::FolderLock lock;
  EXPECT_FALSE(lock.acquire_shared(prefix, 50));
  EXPECT_FALSE(lock.acquire(prefix, 50));
  EXPECT_FALSE(lock.held());
}

// Four readers that take turns so that one of them always holds the lock:
// without the turnstile a writer would never find the lock free.
TEST(FolderLockTest, AStreamOfReadersDoesNotStarveAWriter) {
  xbase_test::ScratchDir dir;
  const std::string prefix = dir.path() + "/";
  Takers readers(prefix, 4, xbase::LockKind::kShared, 40);
  ASSERT_TRUE(readers.all_held());
  xbase::FolderLock writer;
  EXPECT_TRUE(writer.acquire(prefix, 30'000)) << "the readers kept the writer out";
  EXPECT_TRUE(writer.held());
  EXPECT_EQ(writer.kind(), xbase::LockKind::kExclusive);
  // While it holds, no reader comes in.
  xbase::FolderLock reader;
  EXPECT_FALSE(reader.acquire_shared(prefix, 100));
}

// A folder where no turnstile can be made (another user's read-only folder;
// here a turnstile name that leads nowhere) is locked without one.
TEST(FolderLockTest, WithoutATurnstileTheLockStillLocks) {
  xbase_test::ScratchDir dir;
  const std::string prefix = dir.path() + "/";
  ASSERT_EQ(::symlink((prefix + "no-such-folder/x").c_str(), (prefix + xbase::kFolderTurnstileFile).c_str()), 0);
  Takers readers(prefix, 2, xbase::LockKind::kShared, 0);
  ASSERT_TRUE(readers.all_held());
  xbase::FolderLock lock;
  EXPECT_TRUE(lock.acquire_shared(prefix, 0));
  EXPECT_TRUE(lock.held());
  xbase::FolderLock writer;
  EXPECT_FALSE(writer.acquire(prefix, 50));
  EXPECT_FALSE(writer.held());
}

// A lock that fails for a while (a network file system that lost a server
// answers flock with ENOTCONN or EBADFD until it has given the server up)
// is taken once it works again; one that keeps failing times out. Neither
// lets a change go ahead unguarded. A file system without locks at all is
// still used without them.
std::atomic<int> failures_left{0};
std::atomic<int> failure_errno{0};

int failing_flock(int fd, int operation) {
  if ((operation & LOCK_UN) == 0 && failures_left.load() != 0) {
    if (failures_left.load() > 0) --failures_left;
    errno = failure_errno.load();
    return -1;
  }
  return ::flock(fd, operation);
}

struct FlockFailure {
  const char* name;
  const char* what;
  int error;
  int failures;  // -1: every try
  int wait_ms;
  bool acquired;
  bool held;
};

class FailingFlockTest : public ::testing::TestWithParam<FlockFailure> {
 protected:
  void SetUp() override { xbase::set_flock_for_tests(failing_flock); }
  void TearDown() override { xbase::set_flock_for_tests(nullptr); }
};

TEST_P(FailingFlockTest, ALockThatFailsIsTriedAgainUntilTheWaitEnds) {
  const FlockFailure& c = GetParam();
  xbase_test::ScratchDir dir;
  const std::string prefix = dir.path() + "/";
  failure_errno = c.error;
  failures_left = c.failures;
  xbase::FolderLock lock;
  EXPECT_EQ(lock.acquire(prefix, c.wait_ms), c.acquired) << c.what;
  EXPECT_EQ(lock.held(), c.held) << c.what;
  if (lock.held()) {
    // Really held: another taker is kept out.
    failures_left = 0;
    const int other = ::open((prefix + xbase::kFolderLockFile).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << c.what;
    ::close(other);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailingFlockTest,
    ::testing::Values(FlockFailure{"LostServer", "a server lost for a few tries", ENOTCONN, 5, 5'000, true, true},
                      FlockFailure{"StaleHandle", "a stale handle for a few tries", EBADFD, 3, 5'000, true, true},
                      FlockFailure{"ServerGone", "a server lost for good", ENOTCONN, -1, 200, false, false},
                      FlockFailure{"NoLocks", "a file system without locks", ENOLCK, -1, 200, true, false}),
    [](const ::testing::TestParamInfo<FlockFailure>& p) { return std::string(p.param.name); });

TEST(FolderLockTest, TheUsualWaitGrowsByTheFailoverTime) {
  EXPECT_EQ(xbase::failover_ms_of(nullptr), 0);
  for (const char* bad : {"", "x", "-5", "1.5", "601", "99999999999"}) EXPECT_EQ(xbase::failover_ms_of(bad), 0) << bad;
  EXPECT_EQ(xbase::failover_ms_of("0"), 0);
  EXPECT_EQ(xbase::failover_ms_of("10"), 10'000);
  EXPECT_EQ(xbase::failover_ms_of("600"), 600'000);

  xbase::set_failover_ms_for_tests(0);
  EXPECT_EQ(xbase::folder_lock_wait_ms(), xbase::kFolderLockWaitMs);
  xbase::set_failover_ms_for_tests(1'000);
  EXPECT_EQ(xbase::folder_lock_wait_ms(), xbase::kFolderLockWaitMs + 1'000);
  // The usual wait of acquire() is that one.
  xbase::set_failover_ms_for_tests(500);
  xbase_test::ScratchDir dir;
  const std::string prefix = dir.path() + "/";
  Holder holder(prefix + xbase::kFolderLockFile, false);
  ASSERT_TRUE(holder.held());
  xbase::FolderLock lock;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(lock.acquire(prefix));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(xbase::kFolderLockWaitMs + 500));
  xbase::set_failover_ms_for_tests(-1);
}

}  // namespace
