// The four-in-a-row bonus of a two-player game.
#pragma once

#include "state/program_state.h"

int16_t line_owned(const ProgramState& s, int a, int b, int c, int d);
int16_t completes_line(const ProgramState& s, int n);
