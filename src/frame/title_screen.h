// The animated title screen and the four-line header.
#pragma once

#include "game/program_state.h"

void title_screen(ProgramState& s);
void header_redraw(ProgramState& s);
