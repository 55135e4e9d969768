// Playing one block: clues, the answer, the score.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/frame_state.h"
#include "xbase/table_kit.h"
#include "play/game_state.h"
#include "quizdata/quiz_state.h"

namespace play {

// Plays the block under the cursor for the current player: 1 when it was
// answered right. The quiz data table is selected again at the end.
int16_t play_block(xbase::TableKit& kit, screen::WindowKit& wk, const frame::FrameState& frame,
                   const quizdata::QuizData& data, GameState& g);
void beep(console::Console& console);

// True when the typed answer is the block's answer: a to z count as A to Z,
// every other character (blanks included) must be the same, and both end at
// the same place.
bool answer_matches(std::string_view typed, std::string_view answer);

}  // namespace play
