// The colour or monochrome decision and the role attributes.
#pragma once

#include "state/program_state.h"

int16_t colour_display_test(ProgramState& s);
void colour_scheme_set(ProgramState& s);
