// The run's parts, owned by the main routine: each subsystem's own state
// with the platform's kits. Only the top sees them together; it hands each
// routine the parts that routine uses. Arrays indexed by player (1, 2) or by
// block (1..16) leave entry 0 unused so the code reads like the rules.
#pragma once

#include "frame/frame_state.h"
#include "platform/console/console.h"
#include "platform/console/random.h"
#include "platform/printer/printer.h"
#include "platform/screen/window_kit.h"
#include "xbase/table_kit.h"
#include "play/game_state.h"
#include "play/session.h"
#include "quizdata/quiz_state.h"
#include "study/study_state.h"

namespace app {

struct Program {
  Program(xbase::TableKit& kit_, screen::WindowKit& wk_, console::Console& console_, printer::Printer& printer_)
      : kit(kit_), wk(wk_), console(console_), printer(printer_) {}

  // The games of a quiz as the turn loop and the set-up screen take them.
  play::Session session() { return {kit, wk, printer, random, frame, data, study, game}; }

  bool keep_running = true;
  frame::FrameState frame;
  quizdata::QuizData data;
  play::GameState game;
  study::StudyTable study;
  console::Random random;

  xbase::TableKit& kit;
  screen::WindowKit& wk;
  console::Console& console;
  printer::Printer& printer;
};

}  // namespace app
