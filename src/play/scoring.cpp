/*
 * Holds the scoring arithmetic and the test for four blocks in a row. completes_line looks up the
 * lines through one block in a fixed table and has line_owned compare each with the current
 * player, so the block's state must be set before the call and the turn must not have passed on.
 */
#include "play/scoring.h"

namespace play {

// No lower limit is applied here: 100 becomes 95, and 5 becomes 0.
int16_t point_value_after_a_line(int16_t point_value) {
  return static_cast<int16_t>(point_value - kPointsPerLine);
}

void apply_wrong_answer(int16_t& score) {
  // A score of 15 drops to 5, while 10 stays 10.
  if (score > kWrongAnswerCost) score = static_cast<int16_t>(score - kWrongAnswerCost);
}

std::string line_bonus_text() { return std::to_string(kLineBonus) + " Point Bonus!"; }

namespace {

// The board lines through each block, in the order they are tested: its
// row, its column, then the diagonal it lies on, if any.
struct LinesThrough {
  // Tells how many rows of blocks are filled; the others are zeros and must not be tested.
  int count;
  int blocks[3][4];
};

// Indexed directly by block number, so entry 0 is an empty filler. Block 6, for example, has row 5
// to 8, column 2, 6, 10, 14 and diagonal 1, 6, 11, 16.
constexpr LinesThrough kLines[kBoardBlocks + 1] = {
    {0, {}},
    {3, {{1, 2, 3, 4}, {1, 5, 9, 13}, {1, 6, 11, 16}}},
    {2, {{1, 2, 3, 4}, {2, 6, 10, 14}}},
    {2, {{1, 2, 3, 4}, {3, 7, 11, 15}}},
    {3, {{1, 2, 3, 4}, {4, 8, 12, 16}, {4, 7, 10, 13}}},
    {2, {{5, 6, 7, 8}, {1, 5, 9, 13}}},
    {3, {{5, 6, 7, 8}, {2, 6, 10, 14}, {1, 6, 11, 16}}},
    {3, {{5, 6, 7, 8}, {3, 7, 11, 15}, {4, 7, 10, 13}}},
    {2, {{5, 6, 7, 8}, {4, 8, 12, 16}}},
    {2, {{9, 10, 11, 12}, {1, 5, 9, 13}}},
    {3, {{9, 10, 11, 12}, {2, 6, 10, 14}, {4, 7, 10, 13}}},
    {3, {{9, 10, 11, 12}, {3, 7, 11, 15}, {1, 6, 11, 16}}},
    {2, {{9, 10, 11, 12}, {4, 8, 12, 16}}},
    {3, {{13, 14, 15, 16}, {1, 5, 9, 13}, {4, 7, 10, 13}}},
    {2, {{13, 14, 15, 16}, {2, 6, 10, 14}}},
    {2, {{13, 14, 15, 16}, {3, 7, 11, 15}}},
    {3, {{13, 14, 15, 16}, {4, 8, 12, 16}, {1, 6, 11, 16}}},
};

}  // namespace

int16_t line_owned(const GameState& g, int a, int b, int c, int d) {
  for (int block : {a, b, c, d}) {
    if (g.blocks[block].state != won_by(g.current_player)) return 0;
  }
  return 1;
}

int16_t completes_line(const GameState& g, int n) {
  if (n < 1 || n > kBoardBlocks) return 0;
  const LinesThrough& lines = kLines[n];
  for (int i = 0; i < lines.count; ++i) {
    const int* l = lines.blocks[i];
    // The first full line settles it, so a block that completes two lines at once still gives 1.
    if (line_owned(g, l[0], l[1], l[2], l[3])) return 1;
  }
  return 0;
}

}  // namespace play
