// The quiz tool's and the workshop's reads of a data directory and the
// folder's lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "quiz_test_support.h"
#include "quizrules/data_directory.h"
#include "xbase/file_system.h"
#include "xbase/folder_lock.h"

namespace {

// Reads take the folder's lock shared: another reader does not keep them
// waiting, a change under way does (until the usual wait runs out).
TEST(DataDirectoryReads, WaitForAChangeButNotForAnotherReader) {
  quiztest::ScratchDir scratch;
  const std::string dir = scratch.file("data");
  xbase::PosixFileSystem disk;
  std::ostringstream err;
  std::string error;
  ASSERT_TRUE(quizrules::DataDirectory(dir, disk, err, false).create(&error)) << error;
  const int held = ::open((dir + "/" + xbase::kFolderLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(held, 0);
  std::vector<quizrules::CatalogueEntry> entries;
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  EXPECT_TRUE(quizrules::DataDirectory(dir, disk, err, true).read_catalogue(&entries, &error)) << error;
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_FALSE(quizrules::DataDirectory(dir, disk, err, true).read_catalogue(&entries, &error));
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  ::close(held);
  EXPECT_TRUE(quizrules::DataDirectory(dir, disk, err, true).read_catalogue(&entries, &error)) << error;
}

}  // namespace
