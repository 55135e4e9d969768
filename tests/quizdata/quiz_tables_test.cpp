// Choosing a quiz: its tables opened, missing indexes built, quizzes that
// cannot be played refused, the introduction text shown.
#include "quizdata/quiz_tables.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "harness/game_harness.h"
#include "harness/program_rig.h"

namespace harness {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSetupPrompt = "Name Of Player 1";

// Title key, the first quiz, then Esc on the set-up screen and on the menu.
Keys choose_first_then_leave() { return keys(Esc, Enter, Esc, Esc); }

TEST(QuizTables, QuizzesThatCannotBePlayedAreRefusedWithTheirMessage) {
  struct Case {
    const char* what;
    Quiz quiz;
    const char* message;
  };
  Quiz no_clues = numbered_quiz("Rome", "ROME", 20);
  no_clues.clue_table = false;
  Quiz no_data = numbered_quiz("Rome", "ROME", 20);
  no_data.data_table = false;
  Quiz fifteen = numbered_quiz("Rome", "ROME", 15);
  Quiz slash = numbered_quiz("Rome", "sub/ROME", 20);
  Quiz dot_dot = numbered_quiz("Rome", "..", 20);
  const Case cases[] = {
      {"no clue table", no_clues, "Data Or Clue File Missing."},
      {"no quiz data table", no_data, "Data Or Clue File Missing."},
      {"fifteen records", fifteen, "File Must Contain 16 Or More Records."},
      {"a slash in FILENAME", slash, "Data Or Clue File Missing."},
      {"FILENAME ..", dot_dot, "Data Or Clue File Missing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDir dir;
    fs::create_directories(dir.data() + "/sub");
    dir.write({c.quiz});
    GameRun run(dir, keys(Esc, Enter, 'k', Esc));
    const ScreenView box = run.frame_with(c.message);
    EXPECT_TRUE(box.contains("Press Any Key..."));
    EXPECT_EQ(run.find_frame(kSetupPrompt), -1);
    // Back at the menu with the header redrawn over a cleared screen.
    const ScreenView menu = run.frame(run.frames().size() - 2);
    EXPECT_EQ(menu.text(7, 24, 4), "Rome");
    EXPECT_FALSE(menu.contains(c.message));
    EXPECT_EQ(run.exit_code(), 0);
  }
}

TEST(QuizTables, SixteenRecordsAreEnough) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 16)});
  GameRun run(dir, choose_first_then_leave());
  EXPECT_NE(run.find_frame(kSetupPrompt), -1);
  EXPECT_EQ(run.find_frame("Must Contain"), -1);
}

// Twenty records of which ten are deleted pass: the count is the header's.
TEST(QuizTables, DeletedRecordsCountTowardsTheSixteen) {
  DataDir dir;
  Quiz quiz = numbered_quiz("Rome", "ROME", 20);
  for (int i = 0; i < 10; ++i) quiz.items[static_cast<size_t>(2 * i)].deleted = true;
  dir.write({quiz});
  GameRun run(dir, choose_first_then_leave());
  EXPECT_NE(run.find_frame(kSetupPrompt), -1);
}

TEST(QuizTables, TablesAreFoundInAnyCase) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 16)});
  for (const char* name : {"ROME1.DBF", "ROME3.NTX", "ROME4.DBF", "ROME5.NTX"}) {
    std::string lower = name;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    fs::rename(dir.path(name), dir.path(lower));
  }
  GameRun run(dir, choose_first_then_leave());
  EXPECT_NE(run.find_frame(kSetupPrompt), -1);
}

// Each missing index is built behind "Indexing..."; the next opening finds both and shows nothing.
TEST(QuizTables, MissingIndexesAreBuiltOnceBehindTheIndexingWindow) {
  struct Case {
    bool clue_index, data_index;
    size_t windows;
  };
  for (const Case c : {Case{false, false, 2}, Case{true, false, 1}, Case{false, true, 1}}) {
    SCOPED_TRACE(c.windows);
    DataDir dir;
    Quiz quiz = numbered_quiz("Rome", "ROME", 20);
    quiz.clue_index = c.clue_index;
    quiz.data_index = c.data_index;
    dir.write({quiz});
    RunOptions o;
    o.trace_changes = true;
    {
      GameRun run(dir, choose_first_then_leave(), o);
      const std::vector<int> shown = run.appearances("Indexing...");
      ASSERT_EQ(shown.size(), c.windows);
      // Shown on the terminal while the index is built.
      EXPECT_EQ(static_cast<size_t>(run.count_frames_with("Indexing...")), c.windows);
      const ScreenView w(run.changes()[static_cast<size_t>(shown[0])]);
      EXPECT_EQ(w.text(11, 35, 11), "Indexing...");
      EXPECT_EQ(w.attr(11, 35), 0x71);
      EXPECT_EQ(w.ch(9, 25), 0xDA);
      EXPECT_EQ(w.ch(13, 55), 0xD9);
    }
    EXPECT_TRUE(dir.exists("ROME5.NTX"));
    EXPECT_TRUE(dir.exists("ROME3.NTX"));
    EXPECT_EQ(dir.index_order("ROME4.DBF", "ROME5.NTX").size(), 60u);
    EXPECT_EQ(dir.index_order("ROME1.DBF", "ROME3.NTX").size(), 20u);
    EXPECT_EQ(dir.index_faults("ROME4.DBF", "ROME5.NTX"), std::vector<std::string>{});
    EXPECT_EQ(dir.index_faults("ROME1.DBF", "ROME3.NTX"), std::vector<std::string>{});
    GameRun again(dir, choose_first_then_leave(), o);
    EXPECT_TRUE(again.appearances("Indexing...").empty());
  }
}

TEST(QuizTables, AfterARefusalNoTableOfTheQuizStaysOpen) {
  DataDir dir;
  Quiz quiz = numbered_quiz("Rome", "ROME", 15);
  dir.write({quiz});
  ProgramRig rig(dir);
  ASSERT_TRUE(rig.start());
  EXPECT_FALSE(rig.open_quiz(keys(Enter, Enter)));
  // The catalogue is the only open table and is selected again.
  EXPECT_EQ(rig.kit().table_selected(), rig.state().data.quizzes.catalogue_table);
  EXPECT_EQ(rig.state().data.quiz.clue_table, 0);
  EXPECT_EQ(rig.state().data.quiz.quiz_data_table, 0);
}

// A quiz file that is there but damaged: the kit's error window, then the
// quiz is refused and the menu comes back.
TEST(QuizTables, DamagedQuizFileShowsTheKitErrorWindow) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 20)});
  dir.write_file("ROME4.DBF", "not a table at all, just some text");
  RunOptions o;
  o.allow_unused_keys = true;
  GameRun run(dir, keys(Esc, Enter, Enter, Esc), o);
  const ScreenView error = run.frame_with("Error Number:");
  EXPECT_TRUE(error.contains("Press a key ..."));
  EXPECT_TRUE(error.contains("ROME4.DBF"));
  EXPECT_EQ(error.ch(0, 0), 0xC9);
  EXPECT_EQ(error.ch(24, 79), 0xBC);
  EXPECT_EQ(run.find_frame(kSetupPrompt), -1);
  EXPECT_EQ(run.exit_code(), 0);
}

}  // namespace
}  // namespace harness
