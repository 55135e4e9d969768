// The games of one quiz: turns and the block cursor.
#pragma once

#include "play/session.h"

namespace play {

// The games of the chosen quiz, until Esc on the board or a deal that
// cannot be made; then the study sheet is offered.
void play_quiz(const Session& s);
// One turn; false exactly when the turn was ended by Esc.
bool run_block_cursor(const Session& s);

}  // namespace play
