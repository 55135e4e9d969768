// The block cursor's moves on the board of kBoardSide by kBoardSide blocks.
#pragma once

#include "play/game_state.h"

namespace play {

enum class CursorMove { kUp, kDown, kLeft, kRight };

// Moves the cursor one block; a move off an edge wraps around to the other
// end of the same row or column.
void move_cursor(GameState& g, CursorMove move);

// The block whose cell holds the screen cell (row, column), or 0 (the
// frame's lines and everything off the board).
int block_at_cell(const GameState& g, int row, int column);

// Puts the cursor on `block` (1..kBoardBlocks).
void move_cursor_to(GameState& g, int block);

}  // namespace play
