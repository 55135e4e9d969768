#include "frame/quiz_menu.h"

void quiz_menu_build(ProgramState& s) {
  screen::WindowKit& wk = s.wk;
  const ColourScheme& c = s.colours;
  QuizList& q = s.quizzes;

  s.windows.quiz_menu_window = wk.window_define(-1, -1, -1, -1);
  wk.window_set_title(0, -1, " Select Quiz ", c.attr_title);
  wk.window_set_attribute(c.attr_menu);
  wk.menu_set_attributes(c.attr_menu, c.attr_menu_bar);

  // The quizzes, then Quit: the menu keeps a reference to each title, and
  // the titles stay unchanged until the program ends.
  for (int j = 0; j <= q.quit_choice && j <= kMaxQuizzes; ++j) {
    const std::string& title = q.quiz_titles[j];
    wk.menu_add_item(title);
    wk.menu_set_item_value(j + 1);
    wk.menu_set_item_key(title.empty() ? ' ' : title[0], false, 0);
    wk.menu_set_item_action(nullptr);
  }

  wk.menu_layout(s.windows.quiz_menu_window, 6, 22);
  wk.window_set_border(screen::kBorderDouble, c.attr_menu);
}
