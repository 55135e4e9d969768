/*
 * Prepares the screen, colours, catalogue, menu and windows, in that order, then shows the title.
 */
#include "app/main_routine.h"
#include "frame/colour_scheme.h"
#include "frame/quiz_menu.h"
#include "frame/title_screen.h"
#include "frame/window_set.h"
#include "quizdata/catalogue.h"

bool start_up(ProgramState& s) {
  s.kit.table_kit_init();
  s.wk.screen_clear();
  s.wk.cursor_set(-1, -1);
  colour_scheme_set(s);

  // Failing here leaves main_window undefined, so shut_down must be told so.
  if (!open_catalogue(s)) return false;
  quiz_menu_build(s);
  create_window_set(s);

  s.game.entered_name[1] = std::string(10, ' ');
  s.game.entered_name[2] = std::string(10, ' ');
  s.game.player_count = 1;

  title_screen(s);
  return true;
}
