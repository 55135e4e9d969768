/*
 * Builds the quiz menu in a new window, numbering the items from 1 in the order of the titles. The
 * item setters name no item, so they must directly follow the menu_add_item they belong to.
 */
#include "frame/quiz_menu.h"

namespace frame {

void quiz_menu_build(screen::WindowKit& wk, const ColourScheme& c, std::span<const std::string> titles,
                     WindowSet& windows) {
  windows.quiz_menu_window = wk.window_define(-1, -1, -1, -1);
  wk.window_set_title(0, -1, " Select Quiz ", c.attr_title);
  wk.window_set_attribute(c.attr_menu);
  wk.menu_set_attributes(c.attr_menu, c.attr_menu_bar);

  int value = 1;
  for (const std::string& title : titles) {
    wk.menu_add_item(title);
    wk.menu_set_item_value(value++);
    // An empty title has no first character to use as its key, so it gets a blank.
    wk.menu_set_item_key(title.empty() ? ' ' : title[0], false, 0);
    wk.menu_set_item_action(nullptr);
  }

  wk.menu_layout(windows.quiz_menu_window, 6, 22);
  wk.window_set_border(screen::kBorderDouble, c.attr_menu);
}

}  // namespace frame
