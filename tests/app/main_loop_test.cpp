// The main loop end to end: menu, set-up, board and back, across games and
// runs, and the way out after a hang-up.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness/game_harness.h"

namespace harness {
namespace {

// Title key, the first quiz, one player "ann", the board.
Keys to_the_board() { return keys(Esc, Enter, "ann", PgDn); }

// The item a revealed block shows: "Name 07" is record 7.
int32_t face(const ScreenView& v, int block) {
  const int top = 1 + 5 * ((block - 1) / 4);
  const int left = 5 + 18 * ((block - 1) % 4);
  const std::string name = v.text(top + 1, left + 5, 7);
  if (name.rfind("Name ", 0) != 0) return -1;
  return std::atoi(name.c_str() + 5);
}

// Reveals blocks 1 to n in board order, the cursor moving right and down.
Keys reveal(int n) {
  Keys k;
  for (int b = 1; b <= n; ++b) {
    k.add('?');
    if (b < n) {
      k.add(Right);
      if (b % 4 == 0) k.add(Down);
    }
  }
  return k;
}

TEST(MainLoop, FromTheMenuToTheBoardAndBack) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 20)});
  GameRun run(dir, keys(to_the_board(), Esc, Esc));
  const int board = run.find_frame_at(22, 38, "Rome");
  ASSERT_NE(board, -1);
  const ScreenView b = run.frame(static_cast<size_t>(board));
  EXPECT_EQ(b.ch(0, 4), 0xDA);
  EXPECT_EQ(b.ch(20, 76), 0xD9);
  EXPECT_EQ(b.text(23, 3, 3), "Ann");
  EXPECT_EQ(b.text(24, 36, 7), "F1=Help");
  // Block 1 under the cursor, the others open in the board's colour.
  EXPECT_TRUE(b.all_attr(1, 5, 4, 21, 0x0F));
  EXPECT_TRUE(b.all_attr(6, 23, 9, 39, 0x1F));
  // Back at the menu: header, box, hint, nothing of the board.
  const ScreenView menu = run.frame(run.frames().size() - 2);
  EXPECT_EQ(menu.text(0, 31, 15), " G R I D W I T ");
  EXPECT_EQ(menu.text(7, 24, 4), "Rome");
  EXPECT_TRUE(menu.blank(12, 0, 24, 79));
  EXPECT_EQ(run.exit_code(), 0);
}

// The shuffled order goes on from game to game and from run to run through
// NEXT_ITEM in the catalogue; HIGHSCORE stays as it was.
TEST(MainLoop, ItemOrderCarriesOverToTheNextRun) {
  DataDir dir;
  Quiz quiz = numbered_quiz("Rome", "ROME", 20);
  quiz.high_score = 75;
  dir.write({quiz});
  { GameRun first(dir, keys(to_the_board(), Esc, Esc)); }
  const std::vector<int32_t> order = dir.index_order("ROME1.DBF", "ROME3.NTX");
  ASSERT_EQ(order.size(), 20u);
  ASSERT_EQ(dir.read_catalogue().size(), 1u);
  EXPECT_EQ(dir.read_catalogue()[0].next_item, order[16]);
  EXPECT_EQ(dir.read_catalogue()[0].high_score, 75);

  RunOptions later;
  later.start_seconds = 15 * 3600;
  GameRun second(dir, keys(to_the_board(), reveal(15), Esc, Esc), later);
  const ScreenView v = second.frame(second.frames().size() - 3);
  for (int b = 1; b <= 15; ++b) {
    const size_t k = b <= 4 ? static_cast<size_t>(15 + b) : static_cast<size_t>(b - 5);
    EXPECT_EQ(face(v, b), order[k]) << "block " << b << "\n" << v.dump();
  }
  EXPECT_EQ(dir.index_order("ROME1.DBF", "ROME3.NTX"), order);
  EXPECT_EQ(dir.index_faults("ROME1.DBF", "ROME3.NTX"), std::vector<std::string>{});
  EXPECT_EQ(dir.index_faults("GW.DBF", "GW.NTX"), std::vector<std::string>{});
  EXPECT_EQ(dir.read_catalogue()[0].next_item, 0);
  EXPECT_EQ(dir.read_catalogue()[0].high_score, 75);
}

TEST(MainLoop, NextGameOfTheSameQuizFollowsWhenTheBoardIsUsedUp) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 20)});
  GameRun run(dir, keys(to_the_board(), reveal(16), reveal(3), Esc, Esc));
  const std::vector<int32_t> order = dir.index_order("ROME1.DBF", "ROME3.NTX");
  // The second game's first blocks are items 17 to 19 of the same order.
  const ScreenView v = run.frame(run.frames().size() - 3);
  EXPECT_EQ(face(v, 1), order[16]);
  EXPECT_EQ(face(v, 3), order[18]);
  EXPECT_EQ(face(v, 4), -1);
  EXPECT_EQ(dir.read_catalogue()[0].next_item, 0);
}

TEST(MainLoop, LeavingTheSetUpReturnsToTheMenuAndKeepsNamesAndOptions) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 20), numbered_quiz("Venice", "VEN", 16)});
  // Ann and Bob play Rome with the study sheet on; then Venice is chosen
  // and its set-up left with Esc; then Rome's set-up shows the same values.
  GameRun run(dir, keys(Esc, Enter, "ann", Enter, "bob", Enter, Enter, Enter, 'y', Esc,  // Rome: board, Esc
                        Down, Enter, Esc,   // Venice: set-up left
                        Enter, Esc, Esc));  // Rome again
  const ScreenView again = run.frame(run.frames().size() - 3);
  ASSERT_TRUE(again.contains("Name Of Player 1"));
  EXPECT_EQ(again.text(6, 42, 10), "Ann       ");
  EXPECT_EQ(again.text(8, 42, 10), "Bob       ");
  EXPECT_EQ(again.text(14, 44, 1), "Y");
  EXPECT_TRUE(dir.read_catalogue()[0].next_item != 0 || dir.read_catalogue()[1].next_item != 0);
  // Venice was opened but never dealt: its NEXT_ITEM stays 0.
  EXPECT_EQ(dir.read_catalogue()[1].next_item, 0);
}

// Hang-up in the middle of a quiz: every screen leaves along its normal
// path and the catalogue is written back as at a normal exit.
TEST(MainLoop, HangUpOnTheBoardStillWritesTheCatalogueBack) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 20)});
  RunOptions o;
  o.ends_by_hang_up = true;
  GameRun run(dir, to_the_board(), o);
  EXPECT_EQ(run.exit_code(), 0);
  const std::vector<int32_t> order = dir.index_order("ROME1.DBF", "ROME3.NTX");
  ASSERT_EQ(order.size(), 20u);
  EXPECT_EQ(dir.read_catalogue()[0].next_item, order[16]);
  EXPECT_TRUE(run.screen().blank(0, 0, 24, 79));
}

// After a hang-up the kit's error window is drawn but waits for nothing.
TEST(MainLoop, ErrorWindowAfterAHangUpDoesNotWait) {
  DataDir dir;
  dir.write_file("GW.DBF", std::string("\x03\x7f\x01\x01garbage", 11));
  RunOptions o;
  o.hang_up_at_ms = 0;
  o.trace_changes = true;
  GameRun run(dir, keys(), o);
  EXPECT_FALSE(run.appearances("Error Number:").empty());
  EXPECT_FALSE(run.console().script_ran_out());
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_TRUE(run.screen().blank(0, 0, 24, 79));
}

}  // namespace
}  // namespace harness
