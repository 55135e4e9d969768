// What the games of a quiz use: the kits, the frame's colours and windows,
// the quiz data, the study table and the game's own state. The top owns each
// part and hands the session to the turn loop; the routines that need less
// take only their part.
#pragma once

#include "frame/frame_state.h"
#include "platform/console/random.h"
#include "platform/printer/printer.h"
#include "platform/screen/window_kit.h"
#include "xbase/table_kit.h"
#include "play/game_state.h"
#include "quizdata/quiz_state.h"
#include "study/study_state.h"

namespace play {

// A bundle of references: copying it copies no state.
struct Session {
  xbase::TableKit& kit;
  screen::WindowKit& wk;
  printer::Printer& printer;
  console::Random& random;
  const frame::FrameState& frame;
  quizdata::QuizData& data;
  study::StudyTable& study;
  GameState& game;
};

}  // namespace play
