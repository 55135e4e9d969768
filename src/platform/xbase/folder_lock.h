// Two players on one data folder: every process that changes the folder's
// tables or indexes (the game's shuffle and index builds, its catalogue
// write-back, the quiz tool) first takes an advisory lock (flock) on the
// folder's lock file GW.LCK, and holds it only for the change.
//
// The lock lives in a file of its own because the files it guards are
// replaced by rename (every index build, the quiz tool's new catalogue), so a
// lock on them would be a lock on a file that is no longer the folder's; and
// because on network file systems a flock on a table becomes a whole-file
// record lock that other xBase programs would run into. Other programs pass
// the file by. It is made once and never removed.
#pragma once

#include <cstdint>
#include <string>

namespace xbase {

inline constexpr const char* kFolderLockFile = "GW.LCK";
// How long a process waits for another one before it gives up. The longest
// change, the shuffle of a 32,767-item quiz, takes a fraction of a second.
inline constexpr int kFolderLockWaitMs = 2500;

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the folder whose file paths begin with `prefix` (empty
  // or ending in '/'), waiting up to `wait_ms` for it (processes that wait
  // take it in turn). False when another process held it all that time.
  //
  // A folder where the lock file can be neither made nor opened (a read-only
  // folder without one), or whose file system has no locks, cannot be
  // guarded: the call then returns true without a lock, so that a lone
  // player is never refused.
  bool acquire(const std::string& prefix, int wait_ms = kFolderLockWaitMs);
  void release();
  // True while the lock is really held.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Which file a path names at this moment. A process that keeps a table or an
// index open compares it, under the lock, with what it opened: another
// process may have put a new file in its place.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known() const { return inode != 0; }
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` (found in any case); unknown when there
// is none.
FileIdentity file_identity(const std::string& path);

}  // namespace xbase
