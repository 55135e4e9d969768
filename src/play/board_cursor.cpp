#include "play/board_cursor.h"

namespace {

// From one end of a row or column to the other.
constexpr int kAcrossRow = kBoardSide - 1;
constexpr int kAcrossColumn = kBoardSide * (kBoardSide - 1);

}  // namespace

void move_cursor(GameState& g, CursorMove move) {
  int row = g.cursor_row;
  int column = g.cursor_column;
  int block = g.cursor_block;
  switch (move) {
    case CursorMove::kUp:
      if (row == 1) {
        row = kBoardSide;
        block += kAcrossColumn;
      } else {
        --row;
        block -= kBoardSide;
      }
      break;
    case CursorMove::kDown:
      if (row == kBoardSide) {
        row = 1;
        block -= kAcrossColumn;
      } else {
        ++row;
        block += kBoardSide;
      }
      break;
    case CursorMove::kLeft:
      if (column == 1) {
        column = kBoardSide;
        block += kAcrossRow;
      } else {
        --column;
        --block;
      }
      break;
    case CursorMove::kRight:
      if (column == kBoardSide) {
        column = 1;
        block -= kAcrossRow;
      } else {
        ++column;
        ++block;
      }
      break;
  }
  g.cursor_row = static_cast<int16_t>(row);
  g.cursor_column = static_cast<int16_t>(column);
  g.cursor_block = static_cast<int16_t>(block);
}
