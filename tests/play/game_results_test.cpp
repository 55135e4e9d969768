// The class results a whole game leaves in the data folder: one GWRESULT
// record per player with what the status line showed, one GWBLOCKS record
// per player and block, and nothing when there is nothing to keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/game_harness.h"
#include "play/game_script.h"
#include "quizrules/class_study_sheet.h"
#include "quizrules/results_reading.h"
#include "quizrules/tool_reporter.h"

namespace {

using namespace harness;
using play_script::Options;
using play_script::start;
using play_script::Turns;
using quizrules::BlockOutcome;

constexpr int kStatusRow = 23;

int status_score(const ScreenView& v, int column) { return std::stoi(v.text(kStatusRow, column, 5)); }

quizrules::ResultsData read_back(const DataDir& dir) {
  std::ostringstream err;
  quizrules::ToolReporter reporter(err);
  quizrules::ResultsData data;
  EXPECT_TRUE(quizrules::read_results(dir.data() + "/", xbase::real_disk(), reporter, &data)) << err.str();
  return data;
}

const quizrules::BlockRow* block_of(const quizrules::ResultsData& d, int player, int block) {
  for (const quizrules::BlockRow& b : d.blocks)
    if (b.player_number == player && b.block == block) return &b;
  return nullptr;
}

// Two players, left with Esc: wins on the first and second line, a miss
// after a wrong answer, a wrong answer that costs 10, a reveal.
TEST(GameResults, ATwoPlayerGameLeftWithEscKeepsWhatTheStatusLineShowed) {
  DataDir dir;
  const auto items = play_script::filled({}, 20);
  dir.write({play_script::quiz("Rome", items)});
  Options o;
  o.name2 = "bob";
  Turns t(items);
  t.win(1);                                                       // ann 100
  t.choose(4).key(keys(Enter, "wrong", Enter, Esc));              // bob misses on line 2
  t.choose(3).key(keys(' ', Enter, "Name 03 Item", Enter));       // ann 95 more
  t.win(2);                                                       // bob 100
  t.reveal(5).win(7);                                             // ann 100 more
  t.choose(6).key(keys(Enter, "nope", Enter, Esc));               // bob -10
  t.esc().key(keys(Enter));                                       // ann leaves; the pop-up
  GameRun run(dir, keys(start(o), t.keys(), Esc));

  const int popup = run.find_frame_at(11, 30, "The Winner Is - Ann!");
  ASSERT_GE(popup, 0) << run.screen().dump();
  const ScreenView last = run.frame(popup);
  const int ann_shown = status_score(last, 7), bob_shown = status_score(last, 66);
  EXPECT_EQ(ann_shown, 295);
  EXPECT_EQ(bob_shown, 90);

  const quizrules::ResultsData d = read_back(dir);
  ASSERT_EQ(d.results.size(), 2u);
  struct Expected {
    const char* name;
    int number, score, won, missed, revealed;
  };
  const Expected expected[] = {{"Ann", 1, ann_shown, 3, 0, 1}, {"Bob", 2, bob_shown, 1, 2, 1}};
  for (size_t i = 0; i < 2; ++i) {
    const quizrules::ResultRow& r = d.results[i];
    EXPECT_EQ(r.game, 1);
    EXPECT_EQ(r.player, expected[i].name);
    EXPECT_EQ(r.player_number, expected[i].number);
    EXPECT_EQ(r.players, 2);
    EXPECT_EQ(r.score, expected[i].score);
    EXPECT_EQ(r.won, expected[i].won);
    EXPECT_EQ(r.missed, expected[i].missed);
    EXPECT_EQ(r.revealed, expected[i].revealed);
    EXPECT_EQ(r.bonus, 0);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.quiz, "QUIZ");
    EXPECT_EQ(r.title, "Rome");
    EXPECT_EQ(r.place, "terminal");
    EXPECT_EQ(r.date.size(), 8u);
    EXPECT_EQ(r.time.size(), 8u);
  }

  ASSERT_EQ(d.blocks.size(), 32u);
  struct Block {
    int player, block;
    BlockOutcome outcome;
    int clues, points;
  };
  const Block blocks[] = {
      {1, 1, BlockOutcome::kWon, 1, 100},     {1, 3, BlockOutcome::kWon, 2, 95},
      {1, 7, BlockOutcome::kWon, 1, 100},     {1, 5, BlockOutcome::kRevealed, 0, 0},
      {1, 2, BlockOutcome::kNotPlayed, 0, 0}, {1, 16, BlockOutcome::kNotPlayed, 0, 0},
      {2, 2, BlockOutcome::kWon, 1, 100},     {2, 4, BlockOutcome::kMissed, 2, 0},
      {2, 6, BlockOutcome::kMissed, 2, -10},  {2, 5, BlockOutcome::kRevealed, 0, 0},
      {2, 1, BlockOutcome::kNotPlayed, 0, 0},
  };
  for (const Block& e : blocks) {
    const quizrules::BlockRow* b = block_of(d, e.player, e.block);
    ASSERT_NE(b, nullptr) << e.player << "/" << e.block;
    EXPECT_EQ(b->outcome, e.outcome) << e.player << "/" << e.block;
    EXPECT_EQ(b->clues, e.clues) << e.player << "/" << e.block;
    EXPECT_EQ(b->points, e.points) << e.player << "/" << e.block;
    EXPECT_EQ(b->record, e.block) << "block k holds record k";
    EXPECT_EQ(b->answer, play_script::answer_of(items[static_cast<size_t>(e.block - 1)]));
    EXPECT_EQ(b->game, 1);
  }
  // A player's points over the blocks add up to the score.
  for (int p = 1; p <= 2; ++p) {
    int sum = 0;
    for (const quizrules::BlockRow& b : d.blocks)
      if (b.player_number == p) sum += b.points;
    EXPECT_EQ(sum, p == 1 ? ann_shown : bob_shown);
  }
  EXPECT_TRUE(dir.index_faults("GWRESULT.DBF", "GWRQUIZ.NTX").empty());
  EXPECT_TRUE(dir.index_faults("GWRESULT.DBF", "GWRPLAY.NTX").empty());
  EXPECT_TRUE(dir.index_faults("GWBLOCKS.DBF", "GWBGAME.NTX").empty());
  EXPECT_TRUE(dir.index_faults("GWBLOCKS.DBF", "GWBITEM.NTX").empty());
}

// A finished game, then one left at once: the first is kept as finished,
// the second, with nothing played, leaves nothing.
TEST(GameResults, AFinishedGameIsKeptAndAnEmptyOneIsNot) {
  DataDir dir;
  const auto items = play_script::filled({}, 40);
  dir.write({play_script::quiz("Rome", items)});
  Options o;
  o.name1 = "";
  o.name2 = "cy";  // a lone player in the second field
  Turns t(items);
  t.win(1);
  for (int b = 2; b <= 16; ++b) t.reveal(b);
  t.key(keys(Enter));
  t.new_game(std::vector<Item>(items.begin() + 16, items.end())).esc();
  GameRun run(dir, keys(start(o), t.keys(), Esc));

  const quizrules::ResultsData d = read_back(dir);
  ASSERT_EQ(d.results.size(), 1u);
  EXPECT_TRUE(d.results[0].finished);
  EXPECT_EQ(d.results[0].player, "Cy");
  EXPECT_EQ(d.results[0].players, 1);
  EXPECT_EQ(d.results[0].score, 100);
  EXPECT_EQ(d.results[0].won, 1);
  EXPECT_EQ(d.results[0].revealed, 15);
  EXPECT_EQ(d.blocks.size(), 16u);
}

// Two games of one run get their own numbers; a folder with GWRESULT.OFF
// keeps nothing.
TEST(GameResults, GameNumbersFollowEachOtherAndTheSwitchTurnsThemOff) {
  for (bool off : {false, true}) {
    DataDir dir;
    const auto items = play_script::filled({}, 40);
    dir.write({play_script::quiz("Rome", items)});
    if (off) dir.write_file("gwresult.off", "");
    Turns t(items);
    t.win(1);
    for (int b = 2; b <= 16; ++b) t.reveal(b);
    t.key(keys(Enter));
    t.new_game(std::vector<Item>(items.begin() + 16, items.end())).win(1).esc().key(keys(Enter));
    GameRun run(dir, keys(start(), t.keys(), Esc));
    if (off) {
      EXPECT_FALSE(dir.exists("GWRESULT.DBF"));
      EXPECT_FALSE(dir.exists("GWBLOCKS.DBF"));
      continue;
    }
    const quizrules::ResultsData d = read_back(dir);
    ASSERT_EQ(d.results.size(), 2u);
    EXPECT_EQ(d.results[0].game, 1);
    EXPECT_EQ(d.results[1].game, 2);
    EXPECT_TRUE(d.results[0].finished);
    EXPECT_FALSE(d.results[1].finished);
    EXPECT_EQ(d.results[1].score, 100);
    EXPECT_EQ(block_of(d, 1, 1)->record, 1);
    EXPECT_EQ(d.blocks.back().game, 2);
    EXPECT_EQ(d.blocks.back().record, 32) << "the second deal holds records 17 to 32";
  }
}

// A results table that is no table: the kit's error window, and the game
// and the next game go on.
TEST(GameResults, ADamagedTableIsReportedAndTheGameGoesOn) {
  DataDir dir;
  const auto items = play_script::filled({}, 40);
  dir.write({play_script::quiz("Rome", items)});
  dir.write_file("GWRESULT.DBF", std::string("not a table at all, just bytes.") + std::string(64, 'x'));
  Turns t(items);
  t.win(1);
  for (int b = 2; b <= 16; ++b) t.reveal(b);
  t.key(keys(Enter));
  t.key(keys(Enter));  // the kit's error window
  t.new_game(std::vector<Item>(items.begin() + 16, items.end())).win(1).esc().key(keys(Enter, Enter));
  GameRun run(dir, keys(start(), t.keys(), Esc));
  EXPECT_GE(run.find_frame_at(11, 35, "Quiz Over!"), 0);
  bool error_shown = false;
  for (size_t i = 0; i < run.frames().size(); ++i)
    error_shown = error_shown || ScreenView(run.frames()[i]).contains("GWRESULT.DBF");
  EXPECT_TRUE(error_shown);
  // The second game's board was dealt: its first block shows record 17.
  EXPECT_GE(run.find_frame_at(2, 5, "     Name 17     "), 0);
  EXPECT_FALSE(dir.exists("GWBLOCKS.DBF"));
}

// The class study sheet of one player's misses is the sheet the game
// printed for that player, byte for byte: page breaks inside an item, a
// deleted clue record printed, an item without clue lines.
TEST(GameResults, TheClassSheetOfAPlayersMissesIsTheSheetTheGamePrinted) {
  using play_script::item;
  using play_script::lines;
  auto items = play_script::filled({
      item(1, "First", "Item", lines(50, "the first item")),
      item(2, "Second", "Item", lines(55, "the second item")),
      item(3, "Marcus", "Aurelius", {}),
      item(4, "Julius", "Caesar", {"Crossed the Rubicon", "Dictator for life", "Killed on the Ides of March"}),
  });
  DataDir dir;
  dir.write({play_script::quiz("Roman Emperors", items)});
  dir.mark_deleted("QUIZ4.DBF", 107);  // the second line of item 4
  Options o;
  o.study_sheet = 'Y';
  Turns t(items);
  t.miss(4).miss(2).miss(3).miss(1).esc();  // no score: no pop-up
  GameRun run(dir, keys(start(o), t.keys(), Enter, Esc));
  const std::string printed = run.printer().bytes();
  ASSERT_FALSE(printed.empty());

  const quizrules::ResultsData d = read_back(dir);
  std::vector<int32_t> missed;
  for (const quizrules::BlockRow& b : d.blocks)
    if (b.outcome == BlockOutcome::kMissed) missed.push_back(b.record);
  EXPECT_EQ(missed, (std::vector<int32_t>{1, 2, 3, 4}));
  std::vector<quizrules::SheetItem> sheet;
  std::string error;
  ASSERT_TRUE(quizrules::read_sheet_items(dir.data() + "/", xbase::real_disk(), "QUIZ", missed, &sheet, &error))
      << error;
  EXPECT_EQ(quizrules::format_study_sheet("Roman Emperors", "Ann", sheet), printed);
}

}  // namespace
