/*
 * Readies the kits, opens the catalogue, builds the menu and windows and ends with the title
 * screen. The colours are set first because the menu and windows take their attributes from them.
 * A catalogue that does not open ends start-up before these windows exist.
 */
#include "app/main_routine.h"
#include "frame/colour_scheme.h"
#include "frame/quiz_menu.h"
#include "frame/title_screen.h"
#include "frame/window_set.h"
#include "play/board.h"
#include "quizdata/catalogue.h"

namespace app {

bool start_up(Program& s) {
  s.kit.table_kit_init();
  s.wk.screen_clear();
  s.wk.cursor_set(-1, -1);
  frame::colour_scheme_set(s.frame.colours, s.console);

  if (!quizdata::open_catalogue(s.kit, s.wk, s.data.folder, s.data.quizzes)) return false;
  frame::quiz_menu_build(s.wk, s.frame.colours, quizdata::menu_titles(s.data.quizzes), s.frame.windows);
  frame::create_window_set(s.wk, s.frame.colours, s.frame.windows);
  play::define_block_windows(s.wk, s.game);

  s.game.entered_name[1] = std::string(10, ' ');
  s.game.entered_name[2] = std::string(10, ' ');
  s.game.player_count = 1;

  frame::title_screen(s.wk, s.random, s.frame);
  return true;
}

}  // namespace app
