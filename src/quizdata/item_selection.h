// Dealing sixteen items per game from the shuffled order; the help list.
#pragma once

#include <functional>
#include <string>

#include "state/program_state.h"

// Called again and again while a deal works (a shuffle of a large quiz takes
// a while), so that the caller can show that something is happening.
using DealProgress = std::function<void()>;

// Deals the next game's sixteen items. False, after the program's message,
// when another player's program keeps the data folder locked or has put a
// new quiz in this one's place: the quiz is then left.
bool select_items(ProgramState& s, const DealProgress& progress);
std::string build_answer(const ProgramState& s, int block);
