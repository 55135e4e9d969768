#include "quizdata/help_list.h"

#include <algorithm>

#include "platform/text/blanks.h"

namespace quizdata {
namespace {

constexpr int kNarrowestEntry = 13;

// Comparing unsigned values puts bytes above 127 after the ASCII letters even where char is
// signed.
bool bytes_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

void sort_help_list(HelpList& help) { std::sort(help.help_list.begin(), help.help_list.end(), bytes_less); }

void build_help_list_menu(screen::WindowKit& wk, const frame::ColourScheme& c, HelpList& h) {

  int longest = 0;
  for (int a = 1; a <= kItemsPerGame; ++a) longest = std::max(longest, static_cast<int>(h.help_list[a].size()));
  h.entry_width = static_cast<int16_t>(std::max(longest, kNarrowestEntry));

  if (h.help_list_window != 0) wk.window_close(h.help_list_window);
  h.help_list_window = wk.window_define(-1, -1, -1, -1);
  wk.window_set_title(0, -1, " Help List ", c.attr_menu);
  wk.window_set_attribute(c.attr_menu);
  wk.menu_set_attributes(c.attr_menu, c.attr_menu_bar);
  // An answer pointed at is the answer given, as a tap on a list expects.
  wk.menu_set_choose_on_point(true);

  // Equal answers lie side by side after the sort: each is offered once,
  // and its item returns the number of the first of them.
  int a = 1;
  while (a <= kItemsPerGame) {
    const std::string same = xbase::strip_trailing_blanks(h.help_list[a]);
    text::pad_with_blanks(h.help_list[a], h.entry_width);
    wk.menu_add_item(h.help_list[a]);
    wk.menu_set_item_value(a);
    wk.menu_set_item_key(h.help_list[a][0], false, 0);
    wk.menu_set_item_action(nullptr);
    while (a <= kItemsPerGame && xbase::strip_trailing_blanks(h.help_list[a]) == same) ++a;
  }

  wk.menu_layout(h.help_list_window, 15, 38 - h.entry_width / 2);
  wk.window_set_border(screen::kBorderDouble, c.attr_menu);
}

}  // namespace quizdata
