// The four help screens.
#pragma once

#include "state/program_state.h"

// Where in the game F1 was pressed; each place has its help screen.
enum class HelpContext { kSetup = 1, kBoard = 2, kClues = 3, kAnswer = 4 };

// Shows the help screen of `context` until a key is pressed.
void show_help(ProgramState& s, HelpContext context);
