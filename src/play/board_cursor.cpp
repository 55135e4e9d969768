#include "play/board_cursor.h"

namespace play {
namespace {

// A block's window: the interior of one cell of the board frame.
constexpr int kBlockRows = 4;
constexpr int kBlockColumns = 17;

// Moves `position` (1..kBoardSide, a row or a column) one step of `step`
// (+1 or -1), wrapping around at the edges; the block number moves with it
// by `stride` for every step (kBoardSide a row, 1 a column).
void step_along(int& position, int& block, int step, int stride) {
  position += step;
  block += step * stride;
  if (position < 1) {
    position = kBoardSide;
    block += kBoardSide * stride;
  } else if (position > kBoardSide) {
    position = 1;
    block -= kBoardSide * stride;
  }
}

}  // namespace

void move_cursor(GameState& g, CursorMove move) {
  int row = g.cursor_row;
  int column = g.cursor_column;
  int block = g.cursor_block;
  switch (move) {
    case CursorMove::kUp:
      step_along(row, block, -1, kBoardSide);
      break;
    case CursorMove::kDown:
      step_along(row, block, +1, kBoardSide);
      break;
    case CursorMove::kLeft:
      step_along(column, block, -1, 1);
      break;
    case CursorMove::kRight:
      step_along(column, block, +1, 1);
      break;
  }
  g.cursor_row = static_cast<int16_t>(row);
  g.cursor_column = static_cast<int16_t>(column);
  g.cursor_block = static_cast<int16_t>(block);
}

int block_at_cell(const GameState& g, int row, int column) {
  for (int k = 1; k <= kBoardBlocks; ++k) {
    const BlockRecord& b = g.blocks[k];
    if (row >= b.top_row && row < b.top_row + kBlockRows && column >= b.left_column &&
        column < b.left_column + kBlockColumns) {
      return k;
    }
  }
  return 0;
}

void move_cursor_to(GameState& g, int block) {
  if (block < 1 || block > kBoardBlocks) return;
  g.cursor_block = static_cast<int16_t>(block);
  g.cursor_row = static_cast<int16_t>(1 + (block - 1) / kBoardSide);
  g.cursor_column = static_cast<int16_t>(1 + (block - 1) % kBoardSide);
}

}  // namespace play
