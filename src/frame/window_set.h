// The windows created once at start-up.
#pragma once

#include "state/program_state.h"

void create_window_set(ProgramState& s);
