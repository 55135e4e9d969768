// The program's state on the headless console without running the whole
// program: start-up up to the window set (no title screen), then single
// routines called directly and their effects read from the state, the screen
// and the files.
#pragma once

#include <memory>

#include "app/program.h"
#include "frame/error_window.h"
#include "harness/game_harness.h"
#include "platform/console/headless_console.h"
#include "platform/printer/memory_printer.h"
#include "platform/screen/window_kit.h"
#include "xbase/table_kit.h"

namespace harness {

class ProgramRig {
 public:
  explicit ProgramRig(const DataDir& dir, bool colour = true);
  ~ProgramRig();
  ProgramRig(const ProgramRig&) = delete;
  ProgramRig& operator=(const ProgramRig&) = delete;

  // The kit, the screen cleared, the colour scheme, the catalogue, the quiz
  // menu and the window set, as start-up does them; false when GW.DBF is
  // missing.
  bool start();
  // Queues keys for the routines called next.
  void script(const Keys& keys);
  // Runs the quiz menu on the queued keys and opens the chosen quiz.
  bool open_quiz(const Keys& keys);

  app::Program& state() { return state_; }
  console::HeadlessConsole& console() { return console_; }
  screen::WindowKit& wk() { return wk_; }
  xbase::TableKit& kit() { return kit_; }
  ScreenView screen() const { return ScreenView(wk_.grid()); }
  int kit_errors() const { return reporter_.reports(); }

 private:
  const DataDir& dir_;
  std::string old_folder_;
  console::HeadlessConsole console_;
  printer::MemoryPrinter printer_;
  screen::WindowKit wk_;
  frame::KitErrorWindow reporter_;
  xbase::TableKit kit_;
  app::Program state_;
};

}  // namespace harness
