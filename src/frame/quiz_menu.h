// The quiz selection menu.
#pragma once

#include "state/program_state.h"

void quiz_menu_build(ProgramState& s);
