// The end of a game and of a quiz.
#pragma once

#include "frame/frame_state.h"
#include "play/game_state.h"
#include "play/session.h"
#include "quizdata/quiz_state.h"

namespace play {

// The result pop-up of a game that scored; a higher score becomes the
// quiz's high score.
void end_game(screen::WindowKit& wk, const frame::FrameState& frame, quizdata::QuizList& q, GameState& g);
// At the end of a quiz with the study sheet on and misses recorded.
void offer_study_sheet(const Session& s);

}  // namespace play
