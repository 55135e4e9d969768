#include "frame/window_set.h"

namespace frame {
namespace {

// Every pop-up of the set saves what it covers; the status line keeps its
// contents so that pop-ups which save nothing cannot wipe it.
screen::WindowHandle define_popup(screen::WindowKit& wk, int top, int left, int bottom, int right, uint8_t attr) {
  screen::WindowHandle w = wk.window_define(top, left, bottom, right);
  wk.window_set_attribute(attr);
  wk.window_set_border(screen::kBorderSingle, attr);
  wk.window_save_under();
  return w;
}

}  // namespace

void create_window_set(screen::WindowKit& wk, const ColourScheme& c, WindowSet& w) {
  w.status_window = wk.window_define(22, 0, 24, 79);
  wk.window_set_attribute(c.attr_normal);
  wk.window_keep_contents();

  w.result_window = define_popup(wk, 9, 25, 13, 55, c.attr_message);
  w.bonus_window = define_popup(wk, 9, 30, 13, 50, c.attr_message);
  w.indexing_window = define_popup(wk, 9, 25, 13, 55, c.attr_title);

  w.main_window = wk.window_define(0, 0, 23, 79);
  wk.window_set_attribute(c.attr_normal);
}

}  // namespace frame
