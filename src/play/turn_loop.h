// The games of one quiz: turns and the block cursor.
#pragma once

#include "state/program_state.h"

void play_quiz(ProgramState& s);
// One turn; false exactly when the turn was ended by Esc.
bool run_block_cursor(ProgramState& s);
