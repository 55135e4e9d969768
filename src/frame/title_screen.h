// The animated title screen and the four-line header.
#pragma once

#include "state/program_state.h"

void title_screen(ProgramState& s);
void header_redraw(ProgramState& s);
