// Choosing a quiz and opening its tables; the introduction text.
#pragma once

#include "frame/program_state.h"

#include <cstdio>

bool choose_and_open_quiz(ProgramState& s);
void show_intro_text(ProgramState& s, std::FILE* file, const std::string& title);
