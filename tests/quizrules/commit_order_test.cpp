// The order in which a change reaches the disk: every rename that commits is
// followed by a sync of its folder before anything else happens, so that
// after a power cut the catalogue never names a quiz whose tables are not
// there, and the tables never stand beside an index of another.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "quiz_test_support.h"
#include "quizrules/data_directory.h"
#include "quizrules/text_source.h"
#include "xbase/file_system.h"

namespace {

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The renames of the log that are not followed at once by syncs of the
// folders they touched.
std::vector<std::string> renames_left_unsynced(const std::vector<std::string>& log) {
  std::vector<std::string> unsynced;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("rename ", 0) != 0) continue;
    std::istringstream words(log[i].substr(7));
    std::string from, to;
    words >> from >> to;
    std::vector<std::string> folders{folder_of(to)};
    if (folder_of(from) != folders[0]) folders.push_back(folder_of(from));
    for (size_t k = 0; k < folders.size(); ++k) {
      if (i + 1 + k >= log.size() || log[i + 1 + k] != "sync-folder " + folders[k]) {
        unsynced.push_back(log[i]);
        break;
      }
    }
  }
  return unsynced;
}

size_t position_of(const std::vector<std::string>& log, const std::string& rename_to_suffix) {
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].rfind("rename ", 0) == 0 && log[i].size() >= rename_to_suffix.size() &&
        log[i].compare(log[i].size() - rename_to_suffix.size(), rename_to_suffix.size(), rename_to_suffix) == 0)
      return i;
  return std::string::npos;
}

quizrules::Quiz parse(const std::string& source) {
  quizrules::Quiz quiz;
  std::vector<quizrules::SourceError> errors;
  EXPECT_TRUE(quizrules::read_text_source(source, "t.quiz", &quiz, &errors));
  return quiz;
}

class CommitOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.file("data");
    std::string error;
    ASSERT_TRUE(quizrules::DataDirectory(dir_, disk_, err_, false).create(&error)) << error;
  }

  std::vector<std::string> add(const std::string& source) {
    xbase::FaultyFileSystem faulty(disk_);
    quizrules::AddResult result;
    std::string error;
    quizrules::DataDirectory dir(dir_, faulty, err_, false);
    EXPECT_TRUE(dir.add(parse(source), &result, &error)) << error;
    return faulty.durability_log();
  }

  quiztest::ScratchDir scratch_;
  xbase::PosixFileSystem disk_;
  std::ostringstream err_;
  std::string dir_;
};

// A new quiz's files are in place before the catalogue names it; a replaced
// quiz's catalogue record (its place back at the start, which suits the old
// tables and the new) goes before its files.
TEST_F(CommitOrderTest, AQuizAddedAnewOrReplacedReachesTheDiskInCommitOrder) {
  const std::string source = "title: Ordered\nfile: ORDQ\n" + quiztest::numbered_items(16);
  for (const bool replaced : {false, true}) {
    const std::vector<std::string> log = add(source);
    ASSERT_FALSE(log.empty()) << replaced;
    EXPECT_EQ(renames_left_unsynced(log), std::vector<std::string>{}) << replaced;
    const size_t catalogue = position_of(log, "/GW.DBF");
    ASSERT_NE(catalogue, std::string::npos) << replaced;
    for (const char* table : {"/ORDQ1.DBF", "/ORDQ3.NTX", "/ORDQ4.DBF", "/ORDQ5.NTX"}) {
      const size_t at = position_of(log, table);
      ASSERT_NE(at, std::string::npos) << table;
      EXPECT_EQ(at < catalogue, !replaced) << (replaced ? "replaced " : "new ") << table;
    }
  }
}

TEST_F(CommitOrderTest, ARemovalSyncsEveryFolderItMovesFilesBetween) {
  add("title: Gone\nfile: GONE\n" + quiztest::numbered_items(16));
  xbase::FaultyFileSystem faulty(disk_);
  std::string error;
  ASSERT_TRUE(quizrules::DataDirectory(dir_, faulty, err_, false).remove("GONE", &error)) << error;
  const std::vector<std::string>& log = faulty.durability_log();
  // Into an entry of the trash: removed/GONE-YYYYMMDD-HHMMSS/.
  const size_t moved = position_of(log, "/GONE1.DBF");
  ASSERT_NE(moved, std::string::npos);
  EXPECT_NE(log[moved].find("/removed/GONE-"), std::string::npos) << log[moved];
  EXPECT_EQ(renames_left_unsynced(log), std::vector<std::string>{});
}

}  // namespace
