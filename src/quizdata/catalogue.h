// The catalogue GW.DBF: the quiz list read at start-up, written back at exit.
#pragma once

#include "state/program_state.h"

int16_t open_catalogue(ProgramState& s);
void write_back_catalogue(ProgramState& s);
