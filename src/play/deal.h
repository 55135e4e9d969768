// The deal of a game as the board shows it.
#pragma once

#include "frame/frame_state.h"
#include "platform/console/random.h"
#include "play/game_state.h"
#include "play/session.h"

namespace play {

// Deals the next game's items (select_items) on the board: the blocks are
// drawn before and, when the deal was made, after it, and a block flashes
// while it works. False when the quiz is to be left.
bool deal_onto_board(const Session& s);

// Paints a random block in a random player colour (colour displays only):
// the board's sign of a deal at work.
void busy_flash(screen::WindowKit& wk, console::Random& random, const frame::ColourScheme& colours,
                const GameState& g);

}  // namespace play
