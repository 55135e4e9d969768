#include "platform/xbase/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>

#include "platform/xbase/test_support.h"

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

}  // namespace
