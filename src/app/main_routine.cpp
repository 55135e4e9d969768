/*
 * Runs one whole session: main_routine builds the kits and the error window, starts up, loops over
 * the quiz menu until Quit is chosen, writes the catalogue back and shuts down. Program only
 * refers to the kits, which are locals of main_routine, so it must not outlive that call.
 * set_data_directory has to come before start_up, which opens the catalogue in that folder.
 */
#include "app/main_routine.h"

#include "frame/error_window.h"
#include "frame/title_screen.h"
#include "play/board.h"
#include "play/setup_screen.h"
#include "play/turn_loop.h"
#include "quizdata/catalogue.h"
#include "quizdata/quiz_tables.h"

namespace app {
namespace {

// Down arrow, up arrow, left-pointing triangle and the corner of the Enter
// key, in code page 437.
constexpr char kSelectionHint[] = "\x19 \x18   \x11\xD9 To Select  ";

// table_close takes no table and works on the selected one, so each close needs its own select
// just before it.
void close_quiz_tables(Program& s) {
  s.kit.table_select(s.data.quiz.quiz_data_table);
  s.kit.table_close();
  s.kit.table_select(s.data.quiz.clue_table);
  s.kit.table_close();
}

}  // namespace

int main_routine(const RunOptions& options, console::Console& console, printer::Printer& printer) {
  screen::WindowKit wk(console);
  frame::KitErrorWindow reporter(wk, options.on_fatal);
  xbase::KitOptions kit_options;
  kit_options.file_system = options.file_system;
  xbase::TableKit kit(reporter, kit_options);
  Program s(kit, wk, console, printer);

  set_data_directory(s, options.data_directory);
  s.game.played_at = options.played_at;
  if (!start_up(s)) {
    // The main window is made only after the catalogue has opened, so shut_down is told to define
    // a window of its own.
    shut_down(s, false);
    return 0;
  }
  main_loop(s);
  // This comes before shut_down because that closes every table.
  quizdata::write_back_catalogue(s.kit, s.wk, s.data.folder, s.data.quizzes);
  shut_down(s, true);
  return 0;
}

void set_data_directory(Program& s, const std::string& folder) {
  s.data.folder = folder;
  // An empty folder gets no slash, since "/" would turn names in the current directory into names
  // in the root.
  if (!s.data.folder.empty() && s.data.folder.back() != '/') s.data.folder += '/';
}

void main_loop(Program& s) {
  screen::WindowKit& wk = s.wk;
  play::GameState& g = s.game;
  g.use_help_list = 1;
  g.clues_one_at_a_time = 1;
  g.study_sheet_on = 0;
  s.keep_running = true;

  while (s.keep_running) {
    wk.window_activate(s.frame.windows.main_window);
    // The hint's row moves down with the number of quizzes: 13 quizzes put it on row 23, the main
    // window's last, and with 14 it is left out.
    if (s.data.quizzes.quiz_count + 10 < 24) {
      wk.window_write_centred(s.data.quizzes.quiz_count + 10, kSelectionHint);
    }
    // A false result leaves keep_running set, so after the header is redrawn the menu comes up
    // again.
    if (quizdata::choose_and_open_quiz(s.kit, s.wk, s.frame, s.data)) {
      if (s.data.quizzes.chosen_quiz == s.data.quizzes.quit_choice) {
        s.keep_running = false;
      } else {
        if (play::run_setup_screen(s.session())) {
          wk.window_set_attribute(s.frame.colours.attr_board);
          play::draw_board_frame(wk);
          for (int k = 1; k <= play::kBoardBlocks; ++k) {
            wk.window_select(g.blocks[k].window);
            wk.window_set_attribute(static_cast<uint8_t>(g.blocks[k].attribute));
            wk.window_clear(0);
          }
          play::play_quiz(s.session());
        } else {
          wk.window_activate(s.frame.windows.main_window);
          wk.window_clear(0);
        }
        close_quiz_tables(s);
      }
    }
    frame::header_redraw(s.wk, s.frame);
  }
}

void shut_down(Program& s, bool window_set_exists) {
  screen::WindowKit& wk = s.wk;
  if (window_set_exists) {
    wk.window_activate(s.frame.windows.main_window);
    wk.window_set_attribute(0x07);
    wk.window_clear(0);
  } else {
    // No window set yet: the whole screen is cleared through a window of
    // its own.
    screen::WindowHandle whole = wk.window_define(0, 0, 24, 79);
    wk.window_set_attribute(0x07);
    wk.window_activate(whole);
  }
  s.kit.table_close_all();
  wk.cursor_set(0, 0);
  s.console.present();
}

}  // namespace app
