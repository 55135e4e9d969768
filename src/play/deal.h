// The deal of a game as the board shows it.
#pragma once

#include "state/program_state.h"

// Deals the next game's items (select_items) on the board: the blocks are
// drawn before and, when the deal was made, after it, and a block flashes
// while it works. False when the quiz is to be left.
bool deal_onto_board(ProgramState& s);

// Paints a random block in a random player colour (colour displays only):
// the board's sign of a deal at work.
void busy_flash(ProgramState& s);
