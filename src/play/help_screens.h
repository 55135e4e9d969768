// The four help screens.
#pragma once

#include "state/program_state.h"

void show_help(ProgramState& s, int context);
