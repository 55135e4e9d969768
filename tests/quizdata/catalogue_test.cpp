// The catalogue: the quiz list read in title order, its index built when it
// is missing, the values written back at the end of a run.
#include "quizdata/catalogue.h"

#include <gtest/gtest.h>

#include "harness/game_harness.h"
#include "harness/program_rig.h"

namespace harness {
namespace {

using namespace quizdata;

TEST(Catalogue, QuizListInUpperCasedTitleOrderWithoutDeletedRecords) {
  DataDir dir;
  dir.write_catalogue({{"BANANA", "BAN", 3, 40, false},
                       {"Apple Pie", "PIE", 0, 0, false},
                       {"Aardvark", "DEL", 0, 0, true},
                       {"apple", "APL", 7, 120, false}});
  ProgramRig rig(dir);
  ASSERT_TRUE(rig.start());
  const QuizList& q = rig.state().data.quizzes;
  ASSERT_EQ(q.quiz_count, 3);
  EXPECT_EQ(q.quiz_titles[0], "apple" + std::string(25, ' '));
  EXPECT_EQ(q.quiz_titles[1], "Apple Pie" + std::string(21, ' '));
  EXPECT_EQ(q.quiz_titles[2], "BANANA" + std::string(24, ' '));
  EXPECT_EQ(q.quiz_titles[3], "Quit" + std::string(26, ' '));
  EXPECT_EQ(q.quit_choice, 3);
  EXPECT_EQ(q.quiz_file_names[0], "APL");
  EXPECT_EQ(q.quiz_next_items[0], 7);
  EXPECT_EQ(q.quiz_high_scores[0], 120);
  EXPECT_EQ(q.quiz_next_items[2], 3);
  EXPECT_EQ(rig.kit_errors(), 0);
}

TEST(Catalogue, WideTitleIsCutToThirtyAndFileNameLosesItsBlanks) {
  DataDir dir;
  dir.write_catalogue({{std::string(35, 'T'), "ROME    ", 0, 0, false}}, true, 40);
  ProgramRig rig(dir);
  ASSERT_TRUE(rig.start());
  EXPECT_EQ(rig.state().data.quizzes.quiz_titles[0], std::string(30, 'T'));
  EXPECT_EQ(rig.state().data.quizzes.quiz_file_names[0], "ROME");
}

TEST(Catalogue, MissingIndexIsBuiltWithoutAMessageAndKeptNextTime) {
  DataDir dir;
  dir.write_catalogue({{"Zebra", "Z", 0, 0, false}, {"Ant", "A", 0, 0, false}}, false);
  ASSERT_FALSE(dir.exists("GW.NTX"));
  {
    RunOptions o;
    o.trace_changes = true;
    GameRun run(dir, keys(Esc, Esc), o);
    EXPECT_TRUE(run.appearances("Indexing").empty());
    EXPECT_EQ(run.frame(1).text(7, 24, 3), "Ant");
  }
  ASSERT_TRUE(dir.exists("GW.NTX"));
  EXPECT_EQ(dir.index_order("GW.DBF", "GW.NTX"), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(dir.index_faults("GW.DBF", "GW.NTX"), std::vector<std::string>{});
  const std::string built = dir.read_file("GW.NTX");
  GameRun again(dir, keys(Esc, Esc));
  EXPECT_EQ(dir.read_file("GW.NTX"), built);
}

// At exit only high scores are left to write (each deal has stored its
// place): HIGHSCORE where memory holds more, each record found by its
// FILENAME; NEXT_ITEM, lower scores and records not read are left alone.
TEST(Catalogue, WriteBackStoresOnlyHigherScores) {
  DataDir dir;
  dir.write_catalogue(
      {{"Beta", "B", 5, 120, false}, {"Alpha", "A", 9, 30, false}, {"Gone", "G", 4, 0, true}});
  {
    ProgramRig rig(dir);
    ASSERT_TRUE(rig.start());
    QuizList& q = rig.state().data.quizzes;
    // Alpha is first in title order.
    q.quiz_next_items[0] = 17;
    q.quiz_high_scores[0] = 20;  // lower than stored: kept
    q.quiz_next_items[1] = 0;
    q.quiz_high_scores[1] = 130;  // higher: written
    write_back_catalogue(rig.kit(), rig.wk(), rig.state().data.folder, rig.state().data.quizzes);
  }
  const std::vector<CatalogueRecord> records = dir.read_catalogue();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].next_item, 5);
  EXPECT_EQ(records[0].high_score, 130);
  EXPECT_EQ(records[1].next_item, 9);
  EXPECT_EQ(records[1].high_score, 30);
  EXPECT_EQ(records[2].next_item, 4);
  EXPECT_TRUE(records[2].deleted);
}

// A run that deals nothing and scores nothing leaves the catalogue's bytes
// as another tool left them, NEXT_ITEM written left-aligned included.
TEST(Catalogue, QuittingWithoutAGameLeavesTheCatalogueAlone) {
  DataDir dir;
  dir.write_catalogue({{"Rome", "ROME", 3, 120, false}});
  std::string bytes = dir.read_file("GW.DBF");
  const size_t record = static_cast<uint8_t>(bytes[8]) | (static_cast<uint8_t>(bytes[9]) << 8);
  const size_t next_item = record + 1 + 30 + 8;  // after the deletion byte, TITLE and FILENAME
  const size_t high_score = next_item + 5;
  bytes.replace(next_item, 5, "3    ");
  bytes.replace(high_score, 5, "120  ");
  dir.write_file("GW.DBF", bytes);

  GameRun run(dir, keys(Esc, Esc));
  EXPECT_EQ(dir.read_file("GW.DBF"), bytes);
}

TEST(Catalogue, OnlyTheFirstHundredTitlesAreReadAndWrittenBack) {
  DataDir dir;
  std::vector<CatalogueRecord> records;
  for (int k = 101; k >= 1; --k) {
    char t[16];
    std::snprintf(t, sizeof t, "Quiz %03d", k);
    records.push_back({t, "Q" + std::to_string(k), 5, 0, false});
  }
  dir.write_catalogue(records);
  {
    ProgramRig rig(dir);
    ASSERT_TRUE(rig.start());
    EXPECT_EQ(rig.state().data.quizzes.quiz_count, 100);
    for (int i = 0; i < 100; ++i) rig.state().data.quizzes.quiz_high_scores[i] = 1;
    write_back_catalogue(rig.kit(), rig.wk(), rig.state().data.folder, rig.state().data.quizzes);
  }
  const std::vector<CatalogueRecord> back = dir.read_catalogue();
  EXPECT_EQ(back[0].title, "Quiz 101");
  EXPECT_EQ(back[0].high_score, 0);
  for (size_t i = 1; i < back.size(); ++i) EXPECT_EQ(back[i].high_score, 1) << back[i].title;
}

TEST(Catalogue, EmptyCatalogueOffersQuitAlone) {
  DataDir dir;
  dir.write_catalogue({});
  GameRun run(dir, keys(Esc, Enter));
  EXPECT_EQ(run.frame(1).text(7, 24, 4), "Quit");
  EXPECT_EQ(run.frame(1).ch(8, 22), 0xC8);
  EXPECT_TRUE(dir.read_catalogue().empty());
}

// A catalogue that is there but damaged: the kit's error window, then a menu
// with Quit alone; nothing is built or written.
TEST(Catalogue, DamagedCatalogueShowsTheKitErrorWindow) {
  DataDir dir;
  dir.write_file("GW.DBF", std::string("\x03\x7f\x01\x01garbage", 11));
  RunOptions o;
  o.allow_unused_keys = true;
  GameRun run(dir, keys(Enter, Esc, Enter), o);
  const ScreenView error = run.frame_with("Error Number:");
  EXPECT_TRUE(error.contains("Press a key ..."));
  EXPECT_TRUE(error.contains("GW.DBF"));
  EXPECT_FALSE(dir.exists("GW.NTX"));
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_TRUE(run.screen().blank(0, 0, 24, 79));
}

}  // namespace
}  // namespace harness
