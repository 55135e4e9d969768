// Dealing sixteen items per game from the shuffled order; the help list.
#pragma once

#include "game/program_state.h"

// Deals the next game's sixteen items. False, after the program's message,
// when another player's program keeps the data folder locked or has put a
// new quiz in this one's place: the quiz is then left.
bool select_items(ProgramState& s);
std::string build_answer(const ProgramState& s, int block);
void pad_with_blanks(std::string& text, int n);
void busy_flash(ProgramState& s);
