// Another process holding a data folder's lock, for as long as a test wants.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "xbase/folder_lock.h"

namespace gwtest {

class LockHolder {
 public:
  // Forks a process that takes the lock of the folder `prefix` (waiting as
  // long as it must) and holds it until release() or the end of the holder.
  explicit LockHolder(const std::string& prefix) {
    int taken[2], done[2];
    if (::pipe(taken) != 0 || ::pipe(done) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(taken[0]);
      ::close(done[1]);
      xbase::FolderLock lock;
      const bool held = lock.acquire(prefix, 60000) && lock.held();
      const char c = held ? 'y' : 'n';
      if (::write(taken[1], &c, 1) != 1) ::_exit(1);
      char ignored;
      while (::read(done[0], &ignored, 1) < 0) {
      }
      ::_exit(0);
    }
    ::close(taken[1]);
    ::close(done[0]);
    done_ = done[1];
    char c = 'n';
    held_ = ::read(taken[0], &c, 1) == 1 && c == 'y';
    ::close(taken[0]);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }
  pid_t pid() const { return pid_; }
  void release() {
    if (done_ >= 0) ::close(done_);
    done_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  // Ends the holder as SIGKILL would end a game that holds the lock.
  void kill_hard() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    release();
  }

 private:
  pid_t pid_ = 0;
  int done_ = -1;
  bool held_ = false;
};

}  // namespace gwtest
