// The four help screens.
#pragma once

#include "frame/frame_state.h"

namespace play {

// Where in the game F1 was pressed; each place has its help screen.
enum class HelpContext { kSetup = 1, kBoard = 2, kClues = 3, kAnswer = 4 };

// Shows the help screen of `context` until a key is pressed.
void show_help(screen::WindowKit& wk, const frame::ColourScheme& colours, HelpContext context);

}  // namespace play
