// Dealing sixteen items per game from the shuffled order; the help list.
#pragma once

#include <functional>
#include <string>

#include "frame/frame_state.h"
#include "platform/console/random.h"
#include "xbase/table_kit.h"
#include "quizdata/quiz_state.h"

namespace quizdata {

// Called again and again while a deal works (a shuffle of a large quiz takes
// a while), so that the caller can show that something is happening.
using DealProgress = std::function<void()>;

// Deals the next game's sixteen items of the chosen quiz into `deal`, with
// their help list and its menu; `random` is seeded from the time of day and
// draws the shuffle. False, after the program's message, when another
// player's program keeps the data folder locked or has put a new quiz in
// this one's place: the quiz is then left, and `deal` untouched.
bool select_items(xbase::TableKit& kit, screen::WindowKit& wk, console::Random& random,
                  const frame::ColourScheme& colours, QuizData& data, Deal& deal, const DealProgress& progress);
std::string build_answer(const DealtItem& item);

}  // namespace quizdata
