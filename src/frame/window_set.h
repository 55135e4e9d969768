// The windows created once at start-up.
#pragma once

#include "game/program_state.h"

void create_window_set(ProgramState& s);
