// The state of the whole run: one instance, owned by the main routine and
// passed by reference to every screen. It only gathers each subsystem's own
// state with the platform's kits. Arrays indexed by player (1, 2) or by
// block (1..16) leave entry 0 unused so the code reads like the rules.
#pragma once

#include <string>

#include "frame/frame_state.h"
#include "platform/console/console.h"
#include "platform/console/random.h"
#include "platform/printer/printer.h"
#include "platform/screen/window_kit.h"
#include "xbase/table_kit.h"
#include "play/game_state.h"
#include "quizdata/quiz_state.h"
#include "study/study_state.h"

struct ProgramState {
  ProgramState(xbase::TableKit& kit_, screen::WindowKit& wk_, console::Console& console_,
               printer::Printer& printer_)
      : kit(kit_), wk(wk_), console(console_), printer(printer_) {}

  // Where the game is played, for the class results: "terminal" or "web".
  std::string played_at = "terminal";
  bool keep_running = true;
  frame::FrameState frame;
  quizdata::QuizData data;
  GameState game;
  study::StudyTable study;
  console::Random random;

  xbase::TableKit& kit;
  screen::WindowKit& wk;
  console::Console& console;
  printer::Printer& printer;
};
