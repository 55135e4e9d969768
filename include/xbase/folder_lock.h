// Many programs on one data folder: every process that reads the folder's
// tables and indexes (the game opening its catalogue or a quiz) takes an
// advisory lock (flock) on the folder's lock file GW.LCK shared, and every
// process that changes them (the game's shuffle, deal and index builds, its
// catalogue write-back, the quiz tool) takes it exclusively; each holds it
// only for the read or the change.
//
// The lock lives in a file of its own because the files it guards are
// replaced by rename (every index build, the quiz tool's new catalogue), so a
// lock on them would be a lock on a file that is no longer the folder's; and
// because on network file systems a flock on a table becomes a whole-file
// record lock that other xBase programs would run into. Other programs pass
// the file by. It is made once and never removed.
//
// Readers alone would keep a shared lock held for as long as they came one
// after another, and a writer would wait for ever. So every taker first
// passes a turnstile, the exclusive lock of a second file, GWTURN.LCK: a
// reader holds it only while it takes its shared lock, a writer until it has
// its exclusive one, and readers that come meanwhile queue behind the
// writer. Programs that know only GW.LCK still order themselves by it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "xbase/failover.h"
#include "xbase/file_system.h"

namespace xbase {

inline constexpr const char* kFolderLockFile = "GW.LCK";
inline constexpr const char* kFolderTurnstileFile = "GWTURN.LCK";
// How long a process waits for another one before it gives up on a local
// disk. The longest change, the shuffle of a 32,767-item quiz, takes a
// fraction of a second. On a network file system the failover time is
// added (xbase/failover.h).
inline constexpr int kFolderLockWaitMs = 2500;
// A wait of acquire(): folder_lock_wait_ms().
inline constexpr int kFolderLockUsualWait = -1;

// How often this program found the lock held by another and waited, how
// long those waits were in all, and how many of them gave up. Kept in the
// process unless it names other memory: gridwit-web names memory that its
// games share with it, so its figures are theirs too.
struct LockWaitCounts {
  std::atomic<uint64_t> waits{0};
  std::atomic<uint64_t> wait_microseconds{0};
  std::atomic<uint64_t> timeouts{0};
};
LockWaitCounts& lock_wait_counts();
// From now on the waits are counted in `counts` (it must outlive every lock).
void count_lock_waits_in(LockWaitCounts* counts);

enum class LockKind {
  kShared,     // reading: many at once
  kExclusive,  // changing: one alone
};

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the folder whose file paths begin with `prefix` (empty
  // or ending in '/'), waiting up to `wait_ms` for it (processes that wait
  // take it in turn). False when other processes held it all that time.
  // A lock already held by this object is let go first.
  //
  // A folder where the lock file can be neither made nor opened (a read-only
  // folder without one), or whose file system has no locks, cannot be
  // guarded: the call then returns true without a lock, so that a lone
  // player is never refused. Without a usable turnstile file the lock is
  // taken without the turnstile. A lock refused for another reason (a
  // network file system that lost a server, a stale file handle) is tried
  // again, with the files opened anew, until the wait ends: a change is
  // never made unguarded on a folder whose locks merely failed for a while.
  bool acquire(const std::string& prefix, int wait_ms = kFolderLockUsualWait,
               LockKind kind = LockKind::kExclusive);
  bool acquire_shared(const std::string& prefix, int wait_ms = kFolderLockUsualWait) {
    return acquire(prefix, wait_ms, LockKind::kShared);
  }
  void release();
  // True while the lock is really held.
  bool held() const { return fd_ >= 0; }
  LockKind kind() const { return kind_; }

 private:
  int fd_ = -1;
  LockKind kind_ = LockKind::kExclusive;
};

// For the tests: the call that takes flock locks instead of ::flock (null:
// ::flock again).
using FlockCall = int (*)(int fd, int operation);
void set_flock_for_tests(FlockCall call);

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
FileIdentity file_identity(const std::string& path, FileSystem& fs);

}  // namespace xbase
