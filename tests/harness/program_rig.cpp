/*
 * Brings the program's state up on a headless console inside a test's folders and takes it down
 * again. The constructor switches the whole process into the work folder. start() must succeed
 * before open_quiz(), which feeds queued keys to the menu that start() built.
 */
#include "harness/program_rig.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "frame/colour_scheme.h"
#include "frame/quiz_menu.h"
#include "frame/window_set.h"
#include "play/board.h"
#include "quizdata/catalogue.h"
#include "quizdata/quiz_tables.h"

namespace harness {

namespace fs = std::filesystem;

ProgramRig::ProgramRig(const DataDir& dir, bool colour)
    : dir_(dir),
      old_folder_(fs::current_path().string()),
      console_(colour),
      wk_(console_),
      reporter_(wk_, [] { ADD_FAILURE() << "the table kit reported a memory error"; }),
      kit_(reporter_),
      state_(kit_, wk_, console_, printer_) {
  fs::current_path(dir.work());
  state_.data.folder = dir.data() + "/";
}

ProgramRig::~ProgramRig() {
  // Tables are closed while the work folder is still current, and the error_code overload keeps a
  // failed switch back from throwing out of the destructor.
  kit_.table_close_all();
  std::error_code ignored;
  fs::current_path(old_folder_, ignored);
}

bool ProgramRig::start() {
  kit_.table_kit_init();
  wk_.screen_clear();
  wk_.cursor_set(-1, -1);
  frame::colour_scheme_set(state_.frame.colours, console_);
  // On failure the menu and the window set stay unbuilt.
  if (!quizdata::open_catalogue(kit_, wk_, state_.data.folder, state_.data.quizzes)) return false;
  frame::quiz_menu_build(wk_, state_.frame.colours, quizdata::menu_titles(state_.data.quizzes), state_.frame.windows);
  frame::create_window_set(wk_, state_.frame.colours, state_.frame.windows);
  define_block_windows(wk_, state_.game);
  return true;
}

void ProgramRig::script(const Keys& keys) {
  for (const ScriptKey& k : keys.list()) console_.add_key(k.code, k.at_ms);
}

bool ProgramRig::open_quiz(const Keys& keys) {
  script(keys);
  return quizdata::choose_and_open_quiz(kit_, wk_, state_.frame, state_.data);
}

}  // namespace harness
