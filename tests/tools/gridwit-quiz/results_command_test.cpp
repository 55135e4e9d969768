// gridwit-quiz results over a folder of known results: the summaries, the
// filters, CSV safe in a spreadsheet, removals and the off switch.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "xbase/folder_lock.h"
#include "quizrules/quiz_test_support.h"
#include "quizrules/results_reading.h"
#include "quizrules/results_tables.h"
#include "quizrules/tool_reporter.h"

namespace {

using quizrules::BlockOutcome;

// What one command gave back: its exit code and the text of each stream.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// One player's game: the blocks named won or missed, the rest not played.
struct Played {
  // Tests fill this struct by position, so the order of the fields matters; the date is last so
  // that it can be left out.
  const char* quiz;
  const char* player;
  int score;
  std::vector<int> won, missed;
  xbase::DbfDate date{2027, 1, 3};
};

class ResultsCommandTest : public ::testing::Test {
 protected:
  // The quizrules calls get the folder with a slash at its end, while run() passes the plain path
  // as a user would type it.
  void SetUp() override { folder_ = scratch_.path() + "/"; }

  // Appends one game with one player straight to the tables, without the tool. An ASSERT in here
  // ends only this helper, not the test that called it.
  void add(const Played& p) {
    quizrules::GameResult g;
    g.date = p.date;
    g.time = "10:00:00";
    g.quiz = p.quiz;
    g.title = std::string("Title of ") + p.quiz;
    g.place = "terminal";
    quizrules::PlayerResult r;
    r.name = p.player;
    r.score = p.score;
    // Each result gets all 16 blocks, played or not, which is why the removal tests count 16 block
    // records for each result.
    for (int k = 1; k <= 16; ++k) {
      quizrules::BlockResult b;
      b.block = k;
      // Block, record and answer share one number, so `Answer 4` in a report is record 4 of the
      // quiz.
      b.record = k;
      b.answer = "Answer " + std::to_string(k);
      for (int w : p.won)
        if (w == k) b.outcome = BlockOutcome::kWon;
      // This loop runs after the one for won, so a block named in both lists would count as
      // missed.
      for (int m : p.missed)
        if (m == k) b.outcome = BlockOutcome::kMissed;
      r.blocks.push_back(b);
    }
    g.players.push_back(r);
    std::ostringstream err;
    quizrules::ToolReporter reporter(err);
    xbase::TableKit kit(reporter);
    xbase::FolderLock lock;
    // The folder is locked before the append, as for a writer in real use.
    lock.acquire(folder_);
    ASSERT_GT(quizrules::append_game_result(kit, folder_, g), 0) << err.str();
  }

  Outcome run(std::vector<std::string> args) {
    // The folder goes in after the command name, so `results --csv` becomes `results DIR --csv`.
    // `args` must hold at least the command, and it is a copy because it is changed here.
    args.insert(args.begin() + 1, scratch_.path());
    std::ostringstream out, err;
    const int code = quizrules::run_command(args, disk_, out, err);
    return {code, out.str(), err.str()};
  }

  quizrules::ResultsData read() {
    std::ostringstream err;
    quizrules::ToolReporter reporter(err);
    quizrules::ResultsData d;
    // EXPECT is used because an ASSERT can't stand in a function that returns a value.
    EXPECT_TRUE(quizrules::read_results(folder_, disk_, reporter, &d));
    return d;
  }

  // Four games by three pupils: ROME has scores 300, 100 and 200 from two players, and SPACE has
  // one game from the year before.
  void class_of_three() {
    add({"ROME", "Ann", 300, {1, 2, 3}, {4}});
    add({"ROME", "Bob", 100, {1}, {2, 4}});
    add({"ROME", "ann", 200, {4, 2}, {}});  // the same pupil in small letters
    add({"SPACE", "Cy", 50, {}, {1}, {2026, 12, 20}});
  }

  quiztest::ScratchDir scratch_;
  quiztest::UnsyncedDisk disk_;
  std::string folder_;
};

TEST_F(ResultsCommandTest, SummariesPerQuizPerPlayerAndByMissRate) {
  class_of_three();
  const Outcome r = run({"results"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Three games by 2 players, as Ann and ann count as one. The average is (300 + 100 + 200) / 3 =
  // 200 and the best 300.
  EXPECT_NE(r.out.find("  ROME          3        2    200.0    200.0    300  Title of ROME\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  SPACE         1        1     50.0     50.0     50  Title of SPACE\n"), std::string::npos);
  // Both spellings are gathered under the first one, with an average of (300 + 200) / 2 = 250.
  EXPECT_NE(r.out.find("  Ann         2 games, average 250.0, best 300\n"
                       "    2027-01-03 10:00:00  ROME        300  left\n"
                       "    2027-01-03 10:00:00  ROME        200  left\n"),
            std::string::npos)
      << r.out;
  // Item 4: Ann missed it once and won it once, Bob missed it: both
  // missed it, which puts it before item 1 of SPACE, missed by its only
  // player; item 2: Bob of Ann and Bob.
  EXPECT_NE(r.out.find("  QUIZ      RECORD  MISSED BY  ANSWER\n"
                       "  ROME           4  2 of 2     Answer 4\n"
                       "  SPACE          1  1 of 1     Answer 1\n"
                       "  ROME           2  1 of 2     Answer 2\n"
                       "  ROME           1  0 of 2     Answer 1\n"),
            std::string::npos)
      << r.out;

  // The quiz and the player are matched without regard to case, which leaves Ann's two games.
  const Outcome one = run({"results", "rome", "--player", "ANN", "--since", "2027-01-01"});
  ASSERT_EQ(one.code, 0) << one.err;
  EXPECT_NE(one.out.find("  ROME          2        1    250.0    250.0    300"), std::string::npos) << one.out;
  EXPECT_EQ(one.out.find("Bob"), std::string::npos);
  // The game of SPACE is dated 2026-12-20, before the limit.
  EXPECT_EQ(run({"results", "--since", "2027-01-01"}).out.find("SPACE"), std::string::npos);
}

TEST_F(ResultsCommandTest, CsvCellsThatLookLikeFormulasBecomeText) {
  add({"ROME", "=1+2", 10, {1}, {}});
  add({"ROME", "-Bob", 20, {}, {1}});
  add({"ROME", "@x,\"y\"", 30, {}, {}});
  const Outcome r = run({"results", "--csv"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "game,date,time,quiz,title,player,player_number,players,score,won,missed,revealed,bonus,finished,place\r");
  // The apostrophe makes a spreadsheet take `=1+2` as text. The won column is 0 although block 1
  // was won, because add() fills in the blocks but no totals.
  EXPECT_NE(r.out.find("\n1,2027-01-03,10:00:00,ROME,Title of ROME,'=1+2,1,1,10,0,0,0,0,left,terminal\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(",'-Bob,"), std::string::npos);
  // The apostrophe goes inside the quotes, and the quotes of the name are doubled.
  EXPECT_NE(r.out.find(",\"'@x,\"\"y\"\"\","), std::string::npos) << r.out;
  const Outcome items = run({"results", "--csv", "--items"});
  // Item 1 was won by one player and missed by another, which gives 1 / 2 = 0.500. The third
  // player did not play it and is not counted as having met it.
  EXPECT_EQ(items.out, "quiz,record,answer,missed,met,miss_rate\r\nROME,1,Answer 1,1,2,0.500\r\n");
}

TEST_F(ResultsCommandTest, RemovalsTakeThePlayersRecordsAndTheirBlocks) {
  class_of_three();
  // Kept so that the index can be shown to change along with the table it belongs to.
  const std::string before_index = quiztest::read_bytes(folder_ + "GWRPLAY.NTX");
  Outcome r = run({"results", "--remove-player", "ANN"});
  ASSERT_EQ(r.code, 0) << r.err;
  // ANN takes away the games of both Ann and ann: 2 results with 16 blocks each.
  EXPECT_EQ(r.out, "removed 2 results and 32 block records from " + scratch_.path() + "\n");
  quizrules::ResultsData d = read();
  ASSERT_EQ(d.results.size(), 2u);
  EXPECT_EQ(d.results[0].player, "Bob");
  // Bob and Cy are left, with 16 blocks each.
  EXPECT_EQ(d.blocks.size(), 32u);
  // Nothing of the pupil is left in the files, marked deleted or not.
  EXPECT_EQ(quiztest::read_bytes(folder_ + "GWRESULT.DBF").find("Ann"), std::string::npos);
  EXPECT_EQ(quiztest::read_bytes(folder_ + "GWBLOCKS.DBF").find("ann"), std::string::npos);
  EXPECT_NE(quiztest::read_bytes(folder_ + "GWRPLAY.NTX"), before_index);

  r = run({"results", "--keep-results", "1"});
  EXPECT_EQ(r.out, "removed 1 result and 16 block records from " + scratch_.path() + "\n") << "Cy's game of 2026";
  // A game appended after the removals follows the last game left.
  add({"ROME", "Dee", 5, {}, {}});
  // The games were numbered 1 to 4. Ann's 1 and 3 and Cy's 4 are gone, so the last one left is
  // Bob's 2 and the new game is 3.
  EXPECT_EQ(read().results.back().game, 3);

  r = run({"results", "--remove-quiz", "rome"});
  // The two results are Bob's and Dee's.
  EXPECT_EQ(r.out, "removed 2 results and 32 block records from " + scratch_.path() + "\n");
  add({"SPACE", "Eve", 5, {}, {}});
  r = run({"results", "--remove-all"});
  EXPECT_EQ(r.out, "removed 1 result and 16 block records from " + scratch_.path() + "\n");
  EXPECT_TRUE(read().results.empty());
  // With the last result gone, the command reports that there are none.
  EXPECT_NE(run({"results"}).out.find("no results"), std::string::npos);
}

TEST_F(ResultsCommandTest, TheSwitchAndBadUsage) {
  EXPECT_EQ(run({"results", "--off"}).out, "results are not kept in " + scratch_.path() + "\n");
  // The switch is read back from the folder, so this shows that --off left a lasting mark there
  // and not only a message.
  EXPECT_TRUE(quizrules::results_are_off(folder_, disk_));
  EXPECT_EQ(run({"results", "--on"}).code, 0);
  EXPECT_FALSE(quizrules::results_are_off(folder_, disk_));
  // These are options that contradict each other, a count below 1, a date in the wrong form,
  // --items without --csv, and one quiz name too many.
  const std::vector<std::string> bad[] = {
      {"results", "--off", "--on"},
      {"results", "ROME", "--remove-all"},
      {"results", "--keep-results", "0"},
      {"results", "--since", "3 Jan"},
      {"results", "--items"},
      {"results", "A", "B"},
  };
  for (const auto& args : bad) EXPECT_EQ(run(args).code, quizrules::kExitUsage) << args.back();
}

}  // namespace
