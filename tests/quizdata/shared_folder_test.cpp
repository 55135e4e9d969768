// Many programs on one data folder, each program here a rig of its own in
// this process (every FolderLock is a lock of its own, as another process's
// would be): deals that claim their items, write-backs of only what a run
// changed, names kept through a shuffle, readers that do not wait for each
// other.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <vector>

#include "harness/game_harness.h"
#include "harness/program_rig.h"
#include "xbase/folder_lock.h"
#include "quizdata/catalogue.h"
#include "play/deal.h"
#include "study/study_table.h"

namespace harness {
namespace {

std::vector<int32_t> dealt(const app::Program& s) {
  std::vector<int32_t> records;
  for (int i = 1; i <= 16; ++i) records.push_back(s.game.blocks[i].record_number);
  return records;
}

std::vector<int32_t> slice(const std::vector<int32_t>& order, size_t from, size_t to) {
  return std::vector<int32_t>(order.begin() + static_cast<std::ptrdiff_t>(from),
                              order.begin() + static_cast<std::ptrdiff_t>(to));
}

int next_item_on_disk(const DataDir& dir, size_t record = 0) { return dir.read_catalogue()[record].next_item; }

// Two games of one quiz that both read the catalogue before either dealt:
// the second deals on from the first, and each deal is in the catalogue at
// once.
TEST(SharedFolder, TwoGamesOfOneQuizDealOnFromEachOther) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 40)});
  ProgramRig a(dir), b(dir);
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(b.start());
  ASSERT_TRUE(a.open_quiz(keys(Enter)));
  ASSERT_TRUE(b.open_quiz(keys(Enter)));

  ASSERT_TRUE(deal_onto_board(a.state().session()));
  const std::vector<int32_t> order = dir.index_order("ROME1.DBF", "ROME3.NTX");
  ASSERT_EQ(order.size(), 40u);
  EXPECT_EQ(dealt(a.state()), slice(order, 0, 16));
  EXPECT_EQ(next_item_on_disk(dir), order[16]) << "the deal is not in the catalogue";

  ASSERT_TRUE(deal_onto_board(b.state().session()));
  EXPECT_EQ(dealt(b.state()), slice(order, 16, 32)) << "the second game dealt the first one's items";
  EXPECT_EQ(next_item_on_disk(dir), order[32]);
  EXPECT_EQ(b.state().data.quizzes.quiz_next_items[0], order[32]) << "the quiz list does not follow the catalogue";

  // The first game's next deal takes the rest and wraps: the next one shuffles.
  ASSERT_TRUE(deal_onto_board(a.state().session()));
  std::vector<int32_t> wrapped = slice(order, 32, 40);
  for (int32_t r : slice(order, 0, 8)) wrapped.push_back(r);
  EXPECT_EQ(dealt(a.state()), wrapped);
  EXPECT_EQ(next_item_on_disk(dir), 0);

  // Whoever ends last, the place stays where the last deal left it.
  write_back_catalogue(b.kit(), b.wk(), b.state().data.folder, b.state().data.quizzes);
  write_back_catalogue(a.kit(), a.wk(), a.state().data.folder, a.state().data.quizzes);
  EXPECT_EQ(next_item_on_disk(dir), 0);
  EXPECT_EQ(dir.index_faults("ROME1.DBF", "ROME3.NTX"), std::vector<std::string>{});
  EXPECT_EQ(a.kit_errors() + b.kit_errors(), 0);
}

// A run that only looked (a tab left on the title screen) writes nothing
// when it ends; one that dealt from one quiz writes no other quiz; a high
// score goes in only where it is higher than the one stored then, found by
// FILENAME in any case.
TEST(SharedFolder, AWriteBackWritesOnlyWhatThisRunChanged) {
  DataDir dir;
  Quiz rome = numbered_quiz("Rome", "ROME", 40);
  Quiz gaul = numbered_quiz("Gaul", "gaul", 40);
  gaul.next_item = 7;
  gaul.high_score = 150;
  dir.write({rome, gaul});
  ProgramRig idle(dir), player(dir), other(dir);
  ASSERT_TRUE(idle.start());
  ASSERT_TRUE(other.start());
  ASSERT_TRUE(player.start());
  // Gaul is first in title order, Rome second.
  ASSERT_TRUE(player.open_quiz(keys(Down, Enter)));
  ASSERT_TRUE(deal_onto_board(player.state().session()));
  const int rome_place = next_item_on_disk(dir, 0);
  EXPECT_NE(rome_place, 0);
  player.state().data.quizzes.quiz_high_scores[1] = 90;
  // Another run has meanwhile stored a higher score for Gaul and moved it on.
  other.state().data.quizzes.quiz_high_scores[0] = 200;
  other.state().data.quizzes.quiz_high_scores[1] = 80;
  write_back_catalogue(other.kit(), other.wk(), other.state().data.folder, other.state().data.quizzes);
  player.state().data.quizzes.quiz_high_scores[0] = 180;  // lower than the 200 now stored
  write_back_catalogue(player.kit(), player.wk(), player.state().data.folder, player.state().data.quizzes);
  write_back_catalogue(idle.kit(), idle.wk(), idle.state().data.folder, idle.state().data.quizzes);

  const std::vector<CatalogueRecord> records = dir.read_catalogue();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].next_item, rome_place) << "a run that never dealt put Rome back";
  EXPECT_EQ(records[0].high_score, 90);
  EXPECT_EQ(records[1].next_item, 7) << "a quiz nobody dealt from was written";
  EXPECT_EQ(records[1].high_score, 200);
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A folder another xBase program made, every name in lower case: the
// shuffle rebuilds the SEQUENCE index under its own name, and the study
// table made anew keeps its names too, so the other program still finds
// its files.
TEST(SharedFolder, LowerCaseNamesOfAnotherProgramSurviveAShuffle) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "rome", 20)});
  for (const char* name : {"GW.DBF", "GW.NTX", "ROME1.DBF", "ROME3.NTX", "ROME4.DBF", "ROME5.NTX"}) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::filesystem::rename(dir.path(name), dir.path(lower));
  }
  dir.write_file("../work/gwstudy.dbf", "");
  dir.write_file("../work/gwstudy.ntx", "");
  // Made once, as any program that locks the folder makes them.
  {
    xbase::FolderLock lock;
    ASSERT_TRUE(lock.acquire(dir.data() + "/"));
  }
  const std::vector<std::string> data_names = names_in(dir.data());
  const std::vector<std::string> work_names = names_in(dir.work());

  ProgramRig rig(dir);
  ASSERT_TRUE(rig.start());
  ASSERT_TRUE(rig.open_quiz(keys(Enter)));
  rig.state().game.study_sheet_on = 1;
  ASSERT_TRUE(study::create_study_table(rig.kit(), rig.wk(), rig.state().frame, rig.state().data.quiz, rig.state().study));
  ASSERT_TRUE(deal_onto_board(rig.state().session()));  // NEXT_ITEM 0: shuffled first
  write_back_catalogue(rig.kit(), rig.wk(), rig.state().data.folder, rig.state().data.quizzes);
  rig.kit().table_close_all();

  EXPECT_EQ(names_in(dir.data()), data_names);
  EXPECT_EQ(names_in(dir.work()), work_names);
  EXPECT_EQ(dir.index_faults("rome1.dbf", "rome3.ntx"), std::vector<std::string>{});
  EXPECT_EQ(dir.index_faults("gw.dbf", "gw.ntx"), std::vector<std::string>{});
  EXPECT_EQ(rig.kit_errors(), 0);
}

// Another process that reads the folder (a shared lock on GW.LCK) keeps
// no other reader waiting: the catalogue and the quiz open at once, without
// "Quiz In Use"; only the deal, a change, waits for it.
TEST(SharedFolder, ReadersDoNotWaitForEachOther) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 20)});
  const std::string lock_file = dir.path("GW.LCK");
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT, 0666);
    const char c = fd >= 0 && ::flock(fd, LOCK_SH) == 0 ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) ::_exit(1);
    char ignored;
    while (::read(done[0], &ignored, 1) < 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char c = 'n';
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  ProgramRig rig(dir);
  ASSERT_TRUE(rig.start());
  EXPECT_FALSE(rig.screen().contains("Quiz In Use")) << rig.screen().dump();
  EXPECT_TRUE(rig.open_quiz(keys(Enter)));
  EXPECT_FALSE(rig.screen().contains("Quiz In Use")) << rig.screen().dump();
  EXPECT_GT(rig.state().data.quiz.quiz_data_table, 0);

  ::close(done[1]);
  int status = 0;
  ::waitpid(reader, &status, 0);
  EXPECT_EQ(rig.kit_errors(), 0);
}

}  // namespace
}  // namespace harness
