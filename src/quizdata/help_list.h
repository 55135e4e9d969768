// The help list of a game: the sixteen answers sorted, and the menu that
// offers each distinct answer once.
#pragma once

#include "frame/frame_state.h"
#include "quizdata/quiz_state.h"

namespace quizdata {

// Sorts entries 0 to 16 by their bytes as unsigned values (code page 437
// order, no locale); entry 0 is empty and stays first.
void sort_help_list(HelpList& help);

// Closes the previous game's help list window and builds the new one from
// the sorted entries.
void build_help_list_menu(screen::WindowKit& wk, const frame::ColourScheme& c, HelpList& h);

}  // namespace quizdata
