#include "play/bonus.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/console/headless_console.h"
#include "platform/printer/memory_printer.h"

namespace {

class NullReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError&) override {}
  void report_fatal(const xbase::KitError&) override {}
};

class BonusTest : public ::testing::Test {
 protected:
  BonusTest() : wk_(console_), kit_(reporter_), s_(kit_, wk_, console_, printer_) {}

  void own(int player, std::initializer_list<int> blocks) {
    for (int b : blocks) s_.game.blocks[b].state = static_cast<int16_t>(player);
  }

  NullReporter reporter_;
  console::HeadlessConsole console_;
  printer::MemoryPrinter printer_;
  screen::WindowKit wk_;
  xbase::TableKit kit_;
  ProgramState s_;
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
    for (int b = 1; b <= 16; ++b) s_.game.blocks[b].state = 0;
    own(1, c.player1);
    own(2, c.player2);
    own(kBlockRevealed, c.revealed);
    s_.game.current_player = static_cast<int16_t>(c.current);
    EXPECT_EQ(completes_line(s_, c.won), c.expected) << c.what;
  }
}

TEST_F(BonusTest, LineOwned) {
  own(1, {1, 2, 3});
  own(2, {4});
  s_.game.current_player = 1;
  EXPECT_EQ(line_owned(s_, 1, 2, 3, 3), 1);
  EXPECT_EQ(line_owned(s_, 1, 2, 3, 4), 0);
  s_.game.current_player = 2;
  EXPECT_EQ(line_owned(s_, 4, 4, 4, 4), 1);
  EXPECT_EQ(line_owned(s_, 1, 4, 4, 4), 0);
}

// Against every line of the board: true exactly when some line through the
// block is wholly the current player's.
TEST_F(BonusTest, AgreesWithTheBoardLinesOnRandomBoards) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const int16_t states[4] = {0, 1, 2, kBlockRevealed};
  for (int round = 0; round < 3000; ++round) {
    for (int b = 1; b <= 16; ++b) {
      // Mostly the current player's, so that lines do get completed.
      s_.game.blocks[b].state = next() % 3 != 0 ? 1 : states[next() % 4];
    }
    s_.game.current_player = static_cast<int16_t>(1 + next() % 2);
    const int n = 1 + static_cast<int>(next() % 16);
    int16_t expected = 0;
    for (const auto& line : kBoardLines) {
      bool through = false;
      bool owned = true;
      for (int b : line) {
        through = through || b == n;
        owned = owned && s_.game.blocks[b].state == s_.game.current_player;
      }
      if (through && owned) expected = 1;
    }
    ASSERT_EQ(completes_line(s_, n), expected) << "round " << round << " block " << n;
  }
}

}  // namespace
