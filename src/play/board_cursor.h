// The block cursor's moves on the board of kBoardSide by kBoardSide blocks.
#pragma once

#include "play/game_state.h"

namespace play {

enum class CursorMove { kUp, kDown, kLeft, kRight };

// Moves the cursor one block; a move off an edge wraps around to the other
// end of the same row or column.
void move_cursor(GameState& g, CursorMove move);

}  // namespace play
