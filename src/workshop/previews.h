// Previews of the game's windows for a quiz not yet published: the
// introduction window and the clue window of one item, drawn by the game's
// own code into a headless 80 x 25 screen in the game's colours.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/cell_grid.h"
#include "quizrules/quiz.h"
#include "workshop/quiz_form.h"

namespace workshop {

// The screen while the introduction window waits for its key, on a screen
// cleared as the game's main window is. False when the quiz has none.
bool preview_intro(const quizrules::Quiz& quiz, console::CellGrid* screen);

// The screen while the clue window of item `item` (from 0) waits for the
// first key: its first clue line, or all of them at once, as the player
// set up the game. False when there is no such item or it has no clues.
bool preview_clues(const quizrules::Quiz& quiz, size_t item, bool all_at_once, console::CellGrid* screen);

// {"rows": 25 strings of 80 characters (each byte's glyph), "attrs": 25
// arrays of 80 attribute bytes}.
Json screen_to_json(const console::CellGrid& screen);

}  // namespace workshop
