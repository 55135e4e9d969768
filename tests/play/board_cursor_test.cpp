/*
 * Checks that cursor moves wrap within their row or column and keep the three cursor fields of
 * GameState in step, first on chosen moves, then from every block in all four directions.
 */
#include "play/board_cursor.h"

#include <gtest/gtest.h>

namespace {

using namespace play;

// Rows, columns and blocks count from 1, row by row: on the side of 4, row 2 column 3 is block (2
// - 1) * 4 + 3 = 7.
GameState at(int row, int column) {
  GameState g;
  g.cursor_row = static_cast<int16_t>(row);
  g.cursor_column = static_cast<int16_t>(column);
  g.cursor_block = static_cast<int16_t>((row - 1) * kBoardSide + column);
  return g;
}

TEST(BoardCursor, MovesOneBlockAndWrapsAtTheEdges) {
  struct Case {
    int row, column;
    CursorMove move;
    int to_row, to_column;
  };
  // Left from row 3 column 1 goes to column 4 of the same row, block 9 to 12, not back to block 8.
  const Case cases[] = {
      {2, 3, CursorMove::kUp, 1, 3},    {1, 3, CursorMove::kUp, 4, 3},
      {2, 3, CursorMove::kDown, 3, 3},  {4, 1, CursorMove::kDown, 1, 1},
      {2, 3, CursorMove::kLeft, 2, 2},  {3, 1, CursorMove::kLeft, 3, 4},
      {2, 3, CursorMove::kRight, 2, 4}, {4, 4, CursorMove::kRight, 4, 1},
  };
  for (const Case& c : cases) {
    GameState g = at(c.row, c.column);
    move_cursor(g, c.move);
    const GameState want = at(c.to_row, c.to_column);
    EXPECT_EQ(g.cursor_row, want.cursor_row) << c.row << "," << c.column;
    EXPECT_EQ(g.cursor_column, want.cursor_column) << c.row << "," << c.column;
    EXPECT_EQ(g.cursor_block, want.cursor_block) << c.row << "," << c.column;
  }
}

// From every block, a side's worth of moves in one direction comes back.
TEST(BoardCursor, AWholeRowOrColumnOfMovesComesBack) {
  for (CursorMove move : {CursorMove::kUp, CursorMove::kDown, CursorMove::kLeft, CursorMove::kRight}) {
    for (int block = 1; block <= kBoardBlocks; ++block) {
      // The inverse of the formula in at(): block 7 gives 6 / 4 + 1 = row 2 and 6 % 4 + 1 = column
      // 3.
      GameState g = at((block - 1) / kBoardSide + 1, (block - 1) % kBoardSide + 1);
      for (int i = 0; i < kBoardSide; ++i) {
        move_cursor(g, move);
        // Tested after each step, since a block number left stale midway could still look right
        // once the cursor is back.
        ASSERT_EQ(g.cursor_block, (g.cursor_row - 1) * kBoardSide + g.cursor_column);
      }
      EXPECT_EQ(g.cursor_block, block);
    }
  }
}

}  // namespace
