// The player set-up screen: names and options.
#pragma once

#include "state/program_state.h"

bool run_setup_screen(ProgramState& s);
