// Playing one block: clues, the answer, the score.
#pragma once

#include <string_view>

#include "state/program_state.h"

int16_t play_block(ProgramState& s);
void beep(ProgramState& s);

// True when the typed answer is the block's answer: a to z count as A to Z,
// every other character (blanks included) must be the same, and both end at
// the same place.
bool answer_matches(std::string_view typed, std::string_view answer);
