#include "play/board_cursor.h"

namespace play {
namespace {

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

}  // namespace play
