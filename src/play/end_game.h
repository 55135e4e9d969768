// The end of a game and of a quiz.
#pragma once

#include "state/program_state.h"

void end_game(ProgramState& s);
void offer_study_sheet(ProgramState& s);
