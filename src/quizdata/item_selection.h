// Dealing sixteen items per game from the shuffled order; the help list.
#pragma once

#include "frame/program_state.h"

void select_items(ProgramState& s);
std::string build_answer(const ProgramState& s, int block);
void pad_with_blanks(std::string& text, int n);
void busy_flash(ProgramState& s);
