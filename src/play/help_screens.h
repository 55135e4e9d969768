// The four help screens.
#pragma once

#include "frame/program_state.h"

void show_help(ProgramState& s, int context);
