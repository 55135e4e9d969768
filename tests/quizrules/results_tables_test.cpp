// The results tables as other programs find them: their layout, indexes
// that hold every record, a table cut off by kill -9 in the middle of an
// append, a table of another layout under the name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "xbase/dbf_table.h"
#include "xbase/folder_lock.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"
#include "quiz_test_support.h"
#include "quizrules/results_reading.h"
#include "quizrules/results_tables.h"
#include "quizrules/tool_reporter.h"

namespace {

using quizrules::BlockOutcome;

// The score comes from the caller and is not the sum of the block points. Each game holds two
// players with 16 blocks each, so storing one adds 2 records to GWRESULT.DBF and 32 to
// GWBLOCKS.DBF; the counts expected further down rest on that.
quizrules::GameResult two_player_game(int score1, int score2) {
  quizrules::GameResult g;
  g.date = xbase::DbfDate{2027, 1, 3};
  g.time = "12:34:56";
  g.quiz = "ROME";
  g.title = "Ancient Rome";
  g.finished = true;
  g.place = "web";
  for (int p = 1; p <= 2; ++p) {
    quizrules::PlayerResult r;
    r.number = p;
    r.name = p == 1 ? "Ann" : "Bob";
    r.score = p == 1 ? score1 : score2;
    for (int k = 1; k <= 16; ++k) {
      quizrules::BlockResult b;
      b.block = k;
      b.record = 100 + k;
      b.answer = "Answer " + std::to_string(k);
      // Ann wins block 1, Bob wins block 2, and both miss block 3; the other blocks stay unplayed.
      // The test for k == p comes first, but p stops at 2, so it cannot hide the missed block.
      b.outcome = k == p ? BlockOutcome::kWon : k == 3 ? BlockOutcome::kMissed : BlockOutcome::kNotPlayed;
      b.clues = k == p ? 1 : 0;
      b.points = k == 3 ? -10 : 0;
      r.blocks.push_back(b);
    }
    g.players.push_back(r);
  }
  return g;
}

// Appends under the folder's lock as a game does; the game number.
int32_t append(const std::string& folder, const quizrules::GameResult& g, std::ostream& err) {
  // What the kit reports goes to err, so a caller can require silence or look at the message. Kit
  // and lock live for one call, so no table stays open from one append to the next.
  quizrules::ToolReporter reporter(err);
  xbase::TableKit kit(reporter);
  xbase::FolderLock lock;
  EXPECT_TRUE(lock.acquire(folder));
  return quizrules::append_game_result(kit, folder, g);
}

// Every index of both tables holds every record once, in order.
void expect_sound_indexes(const std::string& folder, int32_t results, int32_t blocks) {
  // The folder must end in a slash, because table and index names are joined straight onto it. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  xbase::PosixFileSystem disk;
  const struct {
    const char* table;
    int32_t records;
    std::vector<const char*> indexes;
  } tables[] = {{"GWRESULT.DBF", results, {"GWRQUIZ.NTX", "GWRPLAY.NTX"}},
                {"GWBLOCKS.DBF", blocks, {"GWBGAME.NTX", "GWBITEM.NTX"}}};
  for (const auto& t : tables) {
    std::unique_ptr<xbase::DbfTable> dbf;
    ASSERT_TRUE(xbase::DbfTable::open(disk, folder + t.table, false, &dbf).is_ok()) << t.table;
    EXPECT_EQ(dbf->record_count(), t.records) << t.table;
    for (const char* name : t.indexes) {
      std::unique_ptr<xbase::NtxIndex> ntx;
      ASSERT_TRUE(xbase::NtxIndex::open(disk, folder + name, false, dbf->fields(), &ntx).is_ok()) << name;
      const xbase::IndexCheck check = xbase::check_index(*dbf, *ntx);
      // The streamed text is evaluated only when the expectation fails, so front() is not reached
      // with an empty list.
      EXPECT_TRUE(check.faults.empty()) << name << ": " << check.faults.front();
      EXPECT_EQ(check.keys, t.records) << name;
    }
  }
}

TEST(ResultsTables, MadeAtTheFirstResultWithTheirLayoutAndIndexes) {
  quiztest::ScratchDir dir;
  const std::string folder = dir.path() + "/";
  std::ostringstream err;
  EXPECT_EQ(append(folder, two_player_game(100, 90), err), 1);
  EXPECT_EQ(append(folder, two_player_game(50, 60), err), 2);
  EXPECT_EQ(err.str(), "");

  xbase::PosixFileSystem disk;
  std::unique_ptr<xbase::DbfTable> dbf;
  ASSERT_TRUE(xbase::DbfTable::open(disk, folder + "GWRESULT.DBF", false, &dbf).is_ok());
  EXPECT_EQ(dbf->version(), 3);
  // The string keeps the order of the fields as well as their names, types and widths. Decimals
  // are not part of it, and each field adds its own comma and blank, hence the trailing one in the
  // expected text.
  std::string layout;
  for (const xbase::DbfField& f : dbf->fields())
    layout += f.name + " " + f.type + std::to_string(f.width) + ", ";
  EXPECT_EQ(layout,
            "GAME N8, DATE D8, TIME C8, QUIZ C8, TITLE C30, PLAYER C10, PLAYERNO N1, PLAYERS N1, SCORE N5, "
            "WON N2, MISSED N2, REVEALED N2, BONUS N4, FINISHED L1, PLACE C8, ");
  expect_sound_indexes(folder, 4, 64);

  quizrules::ToolReporter reporter(err);
  quizrules::ResultsData d;
  ASSERT_TRUE(quizrules::read_results(folder, disk, reporter, &d));
  ASSERT_EQ(d.results.size(), 4u);
  // Index 3 is the second player of the second game: Ann and Bob of game 1 come first, then Ann
  // and Bob of game 2.
  EXPECT_EQ(d.results[3].game, 2);
  EXPECT_EQ(d.results[3].player, "Bob");
  EXPECT_EQ(d.results[3].score, 60);
  EXPECT_EQ(d.results[3].date, "20270103");
  EXPECT_EQ(d.results[3].time, "12:34:56");
  EXPECT_TRUE(d.results[3].finished);
  EXPECT_EQ(d.results[3].place, "web");
  ASSERT_EQ(d.blocks.size(), 64u);
  // Index 2 is Ann's block 3 in game 1, the missed one: it shows that negative points survive the
  // trip to disk, and its record number is 100 + 3.
  EXPECT_EQ(d.blocks[2].outcome, BlockOutcome::kMissed);
  EXPECT_EQ(d.blocks[2].points, -10);
  EXPECT_EQ(d.blocks[2].answer, "Answer 3");
  EXPECT_EQ(d.blocks[2].record, 103);
}

// A record appended without its index entries (a program cut off between
// the two): the next append puts the index right before it adds to it.
TEST(ResultsTables, AnIndexThatLacksTheLastRecordIsBuiltAgain) {
  quiztest::ScratchDir dir;
  const std::string folder = dir.path() + "/";
  std::ostringstream err;
  append(folder, two_player_game(100, 90), err);
  {
    quizrules::ToolReporter reporter(err);
    xbase::TableKit kit(reporter);
    kit.table_open(folder + "GWRESULT.DBF");
    kit.table_go(2);
    // The table now has 3 records while its indexes still hold 2 keys each.
    kit.table_append();  // a copy of record 2, no index open
    kit.table_close();
  }
  EXPECT_EQ(append(folder, two_player_game(10, 20), err), 2) << "the copy carries game 1";
  EXPECT_EQ(err.str(), "");
  // Five results are 2 from the first game, 1 copy and 2 from the second game. The copy did not
  // touch the blocks, so they stay at 2 times 32.
  expect_sound_indexes(folder, 5, 64);
}

TEST(ResultsTables, ATableOfAnotherLayoutIsToldOnceAndLeftAlone) {
  quiztest::ScratchDir dir;
  const std::string folder = dir.path() + "/";
  {
    // A stream of its own, so that nothing said while making the odd table is counted among the
    // lines checked below.
    std::ostringstream ignored;
    quizrules::ToolReporter reporter(ignored);
    xbase::TableKit kit(reporter);
    kit.table_create(folder + "GWRESULT.DBF", {{"NAME", 'C', 10, 0}});
    kit.table_close();
  }
  const std::string before = quiztest::read_bytes(folder + "GWRESULT.DBF");
  std::ostringstream err;
  EXPECT_EQ(append(folder, two_player_game(100, 90), err), 0);
  const std::string told = err.str();
  EXPECT_NE(told.find("Field not found"), std::string::npos) << told;
  // One line in total, however many fields the table lacks.
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_EQ(quiztest::read_bytes(folder + "GWRESULT.DBF"), before);
  // The refusal has to come before the second table is made, or blocks would be left without
  // results.
  EXPECT_FALSE(xbase::file_exists(folder + "GWBLOCKS.DBF", xbase::real_disk()));
}

// kill -9 at any moment of a run of appends: the tables open, their counts
// name whole records only, and the next append leaves every index sound.
TEST(ResultsTables, KilledInTheMiddleOfAnAppendLeavesWholeRecords) {
  // Where the kill lands depends on timing, so this is recorded as a property of the test and not
  // asserted.
  int cut_between = 0;
  for (int trial = 0; trial < 6; ++trial) {
    quiztest::ScratchDir dir;
    const std::string folder = dir.path() + "/";
    std::ostringstream err;
    // Stored before the fork, so both tables exist and game 1 is whole whatever happens to the
    // child.
    append(folder, two_player_game(1, 2), err);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::ostringstream ignored;
      for (int i = 0; i < 100000; ++i) append(folder, two_player_game(i % 1000, 7), ignored);
      // _exit skips the destructors and the test framework's own ending; a normal return would let
      // the child's copy of dir remove the folder the parent still reads.
      _exit(0);
    }
    // Some appends in, then at once: most of the child's time is appends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string results = folder + "GWRESULT.DBF";
    // Two records a game, counting the one stored before the fork: trial 0 waits for 4 records (2
    // games), trial 5 for 34 (17 games).
    const int32_t wanted = 2 * (2 + trial * 3);
    while (std::chrono::steady_clock::now() < deadline) {
      std::unique_ptr<xbase::DbfTable> dbf;
      xbase::PosixFileSystem disk;
      // Opened for reading and without the folder's lock, while the child writes. An open that
      // fails just means another round, until the deadline.
      if (xbase::DbfTable::open(disk, results, false, &dbf).is_ok() && dbf->record_count() >= wanted) break;
      std::this_thread::yield();
    }
    // From 0 to 10000 extra yields, so that the trials strike at different points of an append.
    for (int spin = 0; spin < trial * 2000; ++spin) std::this_thread::yield();
    kill(child, SIGKILL);
    int status = 0;
    // The files stand still only once the child is gone, so the checks wait for its end.
    waitpid(child, &status, 0);

    xbase::PosixFileSystem disk;
    for (const char* name : {"GWRESULT.DBF", "GWBLOCKS.DBF"}) {
      std::unique_ptr<xbase::DbfTable> dbf;
      ASSERT_TRUE(xbase::DbfTable::open(disk, folder + name, false, &dbf).is_ok()) << name;
      for (int32_t r = 1; r <= dbf->record_count(); ++r) {
        std::string record;
        ASSERT_TRUE(dbf->read_record(r, &record).is_ok());
        // The first byte of a DBF record is its deletion mark; a blank means the record is not
        // deleted.
        ASSERT_EQ(record[0], ' ') << name << " record " << r;
        // GAME is the first field: a whole record carries its number.
        ASSERT_NE(record.substr(1, 8).find_first_of("0123456789"), std::string::npos) << name << " record " << r;
      }
    }
    // How often the kill fell between a record and its index entries.
    for (const auto& [table, index] : {std::pair{"GWRESULT.DBF", "GWRPLAY.NTX"}, std::pair{"GWBLOCKS.DBF", "GWBITEM.NTX"}}) {
      std::unique_ptr<xbase::DbfTable> dbf;
      std::unique_ptr<xbase::NtxIndex> ntx;
      if (xbase::DbfTable::open(disk, folder + table, false, &dbf).is_ok() &&
          xbase::NtxIndex::open(disk, folder + index, false, dbf->fields(), &ntx).is_ok() &&
          xbase::check_index(*dbf, *ntx).keys != dbf->record_count())
        ++cut_between;
    }
    quizrules::ToolReporter reporter(err);
    // The kill leaves an unknown number of records, so they are counted before the next append.
    // Records of a half-stored game stay: 9 results found here must become 11.
    quizrules::ResultsData before;
    ASSERT_TRUE(quizrules::read_results(folder, disk, reporter, &before));
    const int32_t next = append(folder, two_player_game(5, 5), err);
    EXPECT_EQ(err.str(), "") << "trial " << trial;
    EXPECT_GT(next, 1);
    expect_sound_indexes(folder, static_cast<int32_t>(before.results.size()) + 2,
                         static_cast<int32_t>(before.blocks.size()) + 32);
  }
  RecordProperty("cut_between_record_and_index", cut_between);
}

}  // namespace
