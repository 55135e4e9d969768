#include "frame/window_set.h"

namespace {

// Every pop-up of the set saves what it covers; the status line keeps its
// contents so that pop-ups which save nothing cannot wipe it.
screen::WindowHandle define_popup(ProgramState& s, int top, int left, int bottom, int right, uint8_t attr) {
  screen::WindowKit& wk = s.wk;
  screen::WindowHandle w = wk.window_define(top, left, bottom, right);
  wk.window_set_attribute(attr);
  wk.window_set_border(screen::kBorderSingle, attr);
  wk.window_save_under();
  return w;
}

}  // namespace

void create_window_set(ProgramState& s) {
  screen::WindowKit& wk = s.wk;
  WindowSet& w = s.windows;
  const ColourScheme& c = s.colours;

  w.status_window = wk.window_define(22, 0, 24, 79);
  wk.window_set_attribute(c.attr_normal);
  wk.window_keep_contents();

  w.result_window = define_popup(s, 9, 25, 13, 55, c.attr_message);
  w.bonus_window = define_popup(s, 9, 30, 13, 50, c.attr_message);
  w.indexing_window = define_popup(s, 9, 25, 13, 55, c.attr_title);

  w.main_window = wk.window_define(0, 0, 23, 79);
  wk.window_set_attribute(c.attr_normal);

  // Block k sits in board row (k-1)/kBoardSide and column (k-1)%kBoardSide,
  // inside one cell of the board frame.
  for (int k = 1; k <= kBoardBlocks; ++k) {
    BlockRecord& b = s.game.blocks[k];
    b.top_row = static_cast<int16_t>(1 + 5 * ((k - 1) / kBoardSide));
    b.left_column = static_cast<int16_t>(5 + 18 * ((k - 1) % kBoardSide));
    b.window = wk.window_define(b.top_row, b.left_column, b.top_row + 3, b.left_column + 16);
    wk.window_keep_contents();
    wk.window_set_attribute(static_cast<uint8_t>(b.attribute));
  }
}
