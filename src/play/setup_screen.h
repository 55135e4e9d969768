// The player set-up screen: names and options.
#pragma once

#include "game/program_state.h"

bool run_setup_screen(ProgramState& s);
