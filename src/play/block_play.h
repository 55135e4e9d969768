// Playing one block: clues, the answer, the score.
#pragma once

#include "frame/program_state.h"

int16_t play_block(ProgramState& s);
void beep(ProgramState& s);
