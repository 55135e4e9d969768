// The data folder's lock between real processes, and the identity of files
// that other programs replace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "xbase/folder_lock.h"
#include "signals/lock_holder.h"
#include "signals/tmux_game.h"

namespace {

using gwtest::LockHolder;
using gwtest::ScratchFolder;
namespace fs = std::filesystem;

int64_t ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

TEST(FolderLock, ASecondProcessWaitsThenGivesUp) {
  ScratchFolder folder;
  const std::string prefix = folder.path() + "/";
  LockHolder other(prefix);
  ASSERT_TRUE(other.held());
  EXPECT_TRUE(fs::exists(prefix + "GW.LCK"));

  xbase::FolderLock lock;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(lock.acquire(prefix, 300));
  EXPECT_GE(ms_since(start), 300);
  EXPECT_FALSE(lock.held());

  // Free again: taken at once, and the other process now waits for us.
  other.release();
  ASSERT_TRUE(lock.acquire(prefix, 300));
  EXPECT_TRUE(lock.held());
  {
    xbase::FolderLock second;
    EXPECT_FALSE(second.acquire(prefix, 50)) << "one process, two takers: the second waits too";
  }
  lock.release();
  EXPECT_FALSE(lock.held());
}

// A game killed while it holds the lock blocks nobody afterwards.
TEST(FolderLock, AKilledHolderLeavesItFree) {
  ScratchFolder folder;
  const std::string prefix = folder.path() + "/";
  LockHolder other(prefix);
  ASSERT_TRUE(other.held());
  other.kill_hard();
  xbase::FolderLock lock;
  EXPECT_TRUE(lock.acquire(prefix, 100));
  EXPECT_TRUE(lock.held());
}

// A lock file that another user made read-only still locks; a folder where
// none can be made is played without one.
TEST(FolderLock, ReadOnlyLockFileAndAFolderWithoutOne) {
  ScratchFolder folder;
  const std::string prefix = folder.path() + "/";
  std::ofstream(prefix + "gw.lck").close();  // any case, as DOS disks have it
  fs::permissions(prefix + "gw.lck", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  {
    LockHolder other(prefix);
    ASSERT_TRUE(other.held());
    xbase::FolderLock lock;
    EXPECT_FALSE(lock.acquire(prefix, 100));
  }
  EXPECT_FALSE(fs::exists(prefix + "GW.LCK")) << "a second spelling of the lock file was made";

  xbase::FolderLock lock;
  EXPECT_TRUE(lock.acquire(folder.path() + "/no-such-folder/", 100));
  EXPECT_FALSE(lock.held());
  if (::geteuid() != 0) {  // permissions do not bind root
    ScratchFolder read_only;
    fs::permissions(read_only.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(lock.acquire(read_only.path() + "/", 100));
    EXPECT_FALSE(lock.held());
    fs::permissions(read_only.path(), fs::perms::owner_all);
  }
}

TEST(FileIdentity, ChangesWhenAFileIsPutInPlaceNotWhenWritten) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/QUIZ3.NTX";
  EXPECT_FALSE(xbase::file_identity(path, xbase::real_disk()).known());
  std::ofstream(path) << "old";
  const xbase::FileIdentity first = xbase::file_identity(path, xbase::real_disk());
  ASSERT_TRUE(first.known());
  EXPECT_EQ(xbase::file_identity(folder.path() + "/quiz3.ntx", xbase::real_disk()), first);
  std::ofstream(path, std::ios::app) << "more";
  EXPECT_EQ(xbase::file_identity(path, xbase::real_disk()), first);
  std::ofstream(folder.path() + "/QUIZ3.NEW") << "new";
  fs::rename(folder.path() + "/QUIZ3.NEW", path);
  EXPECT_NE(xbase::file_identity(path, xbase::real_disk()), first);
}

}  // namespace
