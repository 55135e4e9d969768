#include <gtest/gtest.h>

#include <initializer_list>

#include "harness/game_harness.h"
#include "play/game_script.h"
#include "play/scoring.h"

namespace {

using namespace play;

// The bonus rule needs only the game state: no console, no tables.
class BonusTest : public ::testing::Test {
 protected:
  void own(BlockState state, std::initializer_list<int> blocks) {
    for (int b : blocks) g_.blocks[b].state = state;
  }

  GameState g_;
};

// The ten board lines, as a player sees them.
constexpr int kBoardLines[10][4] = {
    {1, 2, 3, 4},   {5, 6, 7, 8},   {9, 10, 11, 12}, {13, 14, 15, 16}, {1, 5, 9, 13},
    {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16},  {1, 6, 11, 16},   {4, 7, 10, 13},
};

TEST_F(BonusTest, Cases) {
  struct Case {
    const char* what;
    std::initializer_list<int> player1;
    std::initializer_list<int> player2;
    std::initializer_list<int> revealed;
    int current;
    int won;
    int16_t expected;
  };
  const Case cases[] = {
      {"top row", {1, 2, 3, 4}, {}, {}, 1, 4, 1},
      {"falling diagonal, tested third", {1, 6, 11, 16}, {}, {}, 1, 1, 1},
      {"rising diagonal for player 2", {}, {4, 7, 10, 13}, {}, 2, 4, 1},
      {"column", {3, 7, 11, 15}, {}, {}, 1, 11, 1},
      {"row and column at once", {1, 2, 3, 4, 5, 9, 13}, {}, {}, 1, 1, 1},
      {"a revealed block breaks the line", {2, 3, 4, 1}, {}, {1}, 1, 4, 0},
      {"the fourth block is the other player's", {1, 2, 3}, {4}, {}, 1, 3, 0},
      {"the same line seen by the other player", {1, 2, 3}, {4}, {}, 2, 4, 0},
      {"a line not through the won block", {1, 2, 3, 4, 8}, {}, {}, 1, 8, 0},
      {"three of four", {1, 2, 3}, {}, {}, 1, 3, 0},
      {"block 0", {1, 2, 3, 4}, {}, {}, 1, 0, 0},
      {"block 17", {13, 14, 15, 16}, {}, {}, 1, 17, 0},
  };
  for (const Case& c : cases) {
    for (int b = 1; b <= 16; ++b) g_.blocks[b].state = BlockState::kOpen;
    own(BlockState::kPlayer1, c.player1);
    own(BlockState::kPlayer2, c.player2);
    own(BlockState::kRevealed, c.revealed);
    g_.current_player = static_cast<int16_t>(c.current);
    EXPECT_EQ(completes_line(g_, c.won), c.expected) << c.what;
  }
}

TEST_F(BonusTest, LineOwned) {
  own(BlockState::kPlayer1, {1, 2, 3});
  own(BlockState::kPlayer2, {4});
  g_.current_player = 1;
  EXPECT_EQ(line_owned(g_, 1, 2, 3, 3), 1);
  EXPECT_EQ(line_owned(g_, 1, 2, 3, 4), 0);
  g_.current_player = 2;
  EXPECT_EQ(line_owned(g_, 4, 4, 4, 4), 1);
  EXPECT_EQ(line_owned(g_, 1, 4, 4, 4), 0);
}

// Against every line of the board: true exactly when some line through the
// block is wholly the current player's.
TEST_F(BonusTest, AgreesWithTheBoardLinesOnRandomBoards) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const BlockState states[4] = {BlockState::kOpen, BlockState::kPlayer1, BlockState::kPlayer2,
                                BlockState::kRevealed};
  for (int round = 0; round < 3000; ++round) {
    for (int b = 1; b <= 16; ++b) {
      // Mostly the current player's, so that lines do get completed.
      g_.blocks[b].state = next() % 3 != 0 ? BlockState::kPlayer1 : states[next() % 4];
    }
    g_.current_player = static_cast<int16_t>(1 + next() % 2);
    const int n = 1 + static_cast<int>(next() % 16);
    int16_t expected = 0;
    for (const auto& line : kBoardLines) {
      bool through = false;
      bool owned = true;
      for (int b : line) {
        through = through || b == n;
        owned = owned && g_.blocks[b].state == won_by(g_.current_player);
      }
      if (through && owned) expected = 1;
    }
    ASSERT_EQ(completes_line(g_, n), expected) << "round " << round << " block " << n;
  }
}

// Whole two-player games: the player named wins the blocks in the order
// given, the other one misses a block outside the line in between.
TEST(BonusGame, FourInARow) {
  using harness::keys;
  struct Case {
    const char* what;
    int winner;                // 1 Ann, 2 Bob
    std::vector<int> wins;     // in this order, the last one completes
    int parking;               // the other player's block for misses
    std::vector<int> reveals;  // by the other player, in his first turn
    int other_wins;            // a block the other player wins in his first turn
    int bonuses;
    const char* final_score;  // the winner's
    const char* score_during_bonus;
  };
  const Case cases[] = {
      {"row", 1, {1, 2, 3, 4}, 16, {}, 0, 1, "  450", "  300"},
      {"column", 1, {1, 5, 9, 13}, 16, {}, 0, 1, "  450", "  300"},
      {"falling diagonal, block 1 last", 1, {6, 11, 16, 1}, 2, {}, 0, 1, "  450", "  300"},
      {"rising diagonal for Bob", 2, {7, 10, 13, 4}, 1, {}, 0, 1, "  450", "  300"},
      {"row and column at once pay 50 once", 1, {2, 3, 4, 5, 9, 13, 1}, 16, {}, 0, 1, "  750", "  600"},
      {"two rows, two bonuses", 1, {1, 2, 3, 4, 5, 6, 7, 8}, 16, {}, 0, 2, "  900", "  300"},
      {"a revealed block breaks the line", 1, {2, 3, 4}, 16, {1}, 0, 0, "  300", ""},
      {"the other player's block", 1, {5, 9, 13}, 16, {}, 1, 0, "  300", ""},
  };
  const auto items = play_script::filled({});
  for (const Case& c : cases) {
    harness::DataDir dir;
    dir.write({play_script::quiz("Rome", items)});
    play_script::Options o;
    o.name2 = "bob";
    play_script::Turns t(items);
    bool first_other_turn = true;
    auto other_turn = [&] {
      if (first_other_turn) {
        for (int r : c.reveals) t.reveal(r);
      }
      if (first_other_turn && c.other_wins) {
        t.win(c.other_wins);
      } else {
        t.miss(c.parking);
      }
      first_other_turn = false;
    };
    if (c.winner == 2) other_turn();
    for (size_t i = 0; i < c.wins.size(); ++i) {
      t.win(c.wins[i]);
      if (i + 1 < c.wins.size()) other_turn();
    }
    t.esc();                      // the other player's turn
    t.key(keys(harness::Enter));  // the winner
    harness::GameRun run(dir, keys(play_script::start(o), t.keys(), harness::Esc));

    const int score_column = c.winner == 1 ? 7 : 66;
    const harness::ScreenView end = run.frame_with("The Winner Is - ");
    EXPECT_EQ(end.text(23, score_column, 5), c.final_score) << c.what;
    int tones = 0;
    for (const auto& tone : run.console().tones()) {
      EXPECT_EQ(tone.hz, 700) << c.what;  // no miss here beeps
      EXPECT_EQ(tone.ms, 250) << c.what;
      ++tones;
    }
    EXPECT_EQ(tones, c.bonuses) << c.what;
    EXPECT_EQ(run.count_frames_with("50 Point Bonus!"), c.bonuses) << c.what;
    int from = 0;
    for (int b = 0; b < c.bonuses; ++b) {
      const int f = run.find_frame_at(11, 33, "50 Point Bonus!", from);
      ASSERT_GE(f, 0) << c.what;
      const harness::ScreenView bonus = run.frame(f);
      EXPECT_EQ(bonus.attr(11, 33), 0xF5) << c.what;
      // Only the message blinks, at every bonus.
      EXPECT_TRUE(bonus.all_attr(10, 31, 10, 49, 0x75)) << c.what;
      EXPECT_EQ(bonus.ch(9, 30), 0xDA) << c.what;
      EXPECT_EQ(bonus.attr(9, 30), 0x75) << c.what;
      // The status line still shows the score from before the answer.
      if (b == 0) {
        EXPECT_EQ(bonus.text(23, score_column, 5), c.score_during_bonus) << c.what;
      }
      from = f + 1;
    }
  }
}

TEST(BonusGame, NeverInAOnePlayerGame) {
  const auto items = play_script::filled({});
  harness::DataDir dir;
  dir.write({play_script::quiz("Rome", items)});
  play_script::Turns t(items);
  t.win(1).win(2).win(3).win(4).esc().key(harness::keys(harness::Enter));
  harness::GameRun run(dir, harness::keys(play_script::start(), t.keys(), harness::Esc));
  EXPECT_TRUE(run.console().tones().empty());
  EXPECT_EQ(run.frame_with("Quiz Over!").text(23, 7, 5), "  400");
}

}  // namespace
