// Study cards for flash-card programs: tab-separated lines, the front the
// clue lines (joined by <br>, HTML-escaped, as the importers read a field)
// and the back the answer.
#pragma once

#include <string>
#include <string_view>

#include "quizrules/quiz.h"

namespace workshop {

// A card for every item of the quiz.
std::string quiz_cards(const quizrules::Quiz& quiz);

// A card for every missed item of a printed study sheet, as the game
// prints it (code page 437) or as the page offers it (UTF-8): an item is
// " NNNN.) first clue", then lines of eight blanks and a clue, then
// "        -> answer" (an item without clue lines has that line alone).
// Headings, page ends and blank lines are passed over.
// `items` counts the cards made.
std::string study_sheet_cards(std::string_view sheet, int* items);

}  // namespace workshop
