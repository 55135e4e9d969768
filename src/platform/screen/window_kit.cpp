/*
 * Keeps a stack of overlapping text windows and draws them straight into one cell grid, which the
 * console is told about through changed(). A window is defined first, styled while it is current,
 * then activated, which draws it and puts it on top of the stack. Nothing is composed from layers:
 * what a window covers comes back only from copies, either the cells under it (saves) or its own
 * contents (keeps). Most calls act on the current window, which can be selected apart from the
 * stack order.
 */
#include "platform/screen/window_kit.h"

#include <algorithm>
#include <cstdio>

#include "platform/screen/window_store.h"

namespace screen {

using console::Cell;

void draw_frame(WindowKit::State& s, Window& w) {
  fill_rect(s.grid, w.rect, Cell{' ', w.attr});
  const Rect& r = w.rect;
  if (w.has_border && !r.empty()) {
    const Border& b = w.border;
    const uint8_t a = w.border_attr;
    // Border characters are ordered top, bottom, left, right, then the corners top left, top
    // right, bottom left, bottom right. The edges leave out the corner cells.
    for (int c = r.left + 1; c < r.right; ++c) {
      put_cell(s.grid, r.top, c, {b[0], a});
      put_cell(s.grid, r.bottom, c, {b[1], a});
    }
    for (int row = r.top + 1; row < r.bottom; ++row) {
      put_cell(s.grid, row, r.left, {b[2], a});
      put_cell(s.grid, row, r.right, {b[3], a});
    }
    put_cell(s.grid, r.top, r.left, {b[4], a});
    put_cell(s.grid, r.top, r.right, {b[5], a});
    put_cell(s.grid, r.bottom, r.left, {b[6], a});
    put_cell(s.grid, r.bottom, r.right, {b[7], a});
  }
  if (w.has_title && w.title_row >= 0 && w.title_row < r.height()) {
    const int length = static_cast<int>(w.title.size());
    // A negative column centres the title over the full width, border included: 6 characters in a
    // width of 20 start at column 7.
    int column = w.title_column < 0 ? (r.width() - length) / 2 : w.title_column;
    column = std::max(column, 0);
    // A title too long for the window is cut at its right edge.
    for (int i = 0; i < length && column + i < r.width(); ++i) {
      put_cell(s.grid, r.top + w.title_row, r.left + column + i,
               {static_cast<uint8_t>(w.title[i]), w.title_attr});
    }
  }
}

void write_text(WindowKit::State& s, Window& w, int row, int column, std::string_view text,
                uint8_t attr) {
  const Rect in = w.interior();
  const int height = in.height();
  const int width = in.width();
  if (height <= 0 || width <= 0) return;
  row = std::max(row, 0);
  column = std::max(column, 0);
  if (column >= width) {
    column = 0;
    ++row;
  }
  // Text never scrolls; it wraps to the next row and from the last row to the first. In an
  // interior of 10 by 3, five characters written at row 2, column 8 put two there and three at the
  // start of row 0.
  if (row >= height) row = 0;
  for (char ch : text) {
    put_cell(s.grid, in.top + row, in.left + column, {static_cast<uint8_t>(ch), attr});
    if (++column >= width) {
      column = 0;
      if (++row >= height) row = 0;
    }
  }
  // Records where the text ended, after any wrapping, so here that is row 0, column 3.
  w.write_row = row;
  w.write_column = column;
}

WindowKit::WindowKit(console::Console& console)
    : console_(console), state_(std::make_unique<State>()) {
  console_.attach(&state_->grid);
}

// The console holds a pointer to the grid inside state_, so it is detached before the members are
// destroyed.
WindowKit::~WindowKit() { console_.attach(nullptr); }

const console::CellGrid& WindowKit::grid() const { return state_->grid; }

void WindowKit::screen_clear() {
  State& s = *state_;
  fill_rect(s.grid, s.screen.rect, Cell{' ', 0x0F});
  console_.changed();
}

WindowHandle WindowKit::window_define(int top, int left, int bottom, int right) {
  State& s = *state_;
  Window w;
  // Four times -1 keeps the rectangle a new Window starts with.
  if (!(top == -1 && left == -1 && bottom == -1 && right == -1)) {
    // An end before its start means up to the screen's edge: (5, 10, -1, -1) reaches row 24 and
    // column 79.
    if (bottom < top) bottom = console::kRows - 1;
    if (right < left) right = console::kColumns - 1;
    w.rect = {top, left, bottom, right};
  }
  const WindowHandle h = s.next_handle++;
  s.windows.emplace(h, std::move(w));
  s.current = h;
  return h;
}

void WindowKit::window_set_attribute(uint8_t attr) { state_->current_window().attr = attr; }

uint8_t WindowKit::window_attribute() const { return state_->current_window().attr; }

void WindowKit::window_set_border(const Border& border, uint8_t attr) {
  Window& w = state_->current_window();
  w.has_border = true;
  w.border = border;
  w.border_attr = attr;
}

void WindowKit::window_set_title(int row, int column, std::string_view text, uint8_t attr) {
  Window& w = state_->current_window();
  w.has_title = true;
  w.title_row = row;
  w.title_column = column;
  w.title = std::string(text);
  w.title_attr = attr;
}

void WindowKit::window_keep_contents() { state_->current_window().keeps = true; }

void WindowKit::window_save_under() { state_->current_window().saves = true; }

void WindowKit::window_activate(WindowHandle window) {
  State& s = *state_;
  Window* w = s.find(window);
  if (!w) return;
  s.current = window;
  // A window already on top is only made current; its contents are not redrawn.
  if (s.top() == window && w->shown) return;
  // The window on top is copied before the new one can cover it, as its contents exist nowhere but
  // in the grid.
  if (Window* top = s.top_window(); top && top->shown && top->keeps) {
    top->kept = copy_out(s.grid, top->rect);
  }
  // Has to precede the drawing, or the copy would hold this window instead of what lies under it.
  if (w->saves) w->saved = copy_out(s.grid, w->rect);
  // Kept contents return only while the window is still shown; after a deactivation it starts
  // again as an empty frame.
  if (w->keeps && w->shown && w->kept.taken()) {
    copy_in(s.grid, w->kept);
  } else {
    draw_frame(s, *w);
  }
  w->shown = true;
  // Removing the old entry first keeps each window in the stack once.
  s.stack.erase(std::remove(s.stack.begin(), s.stack.end(), window), s.stack.end());
  s.stack.push_back(window);
  console_.changed();
}

WindowHandle WindowKit::window_select(WindowHandle window) {
  State& s = *state_;
  const WindowHandle previous = s.current;
  // An unknown handle leaves the selection alone, yet the current window is still returned. 0 is
  // accepted without a lookup.
  if (window == 0 || s.find(window)) s.current = window;
  return previous;
}

WindowHandle WindowKit::window_current() const { return state_->current; }

void WindowKit::window_clear(int first_row) {
  State& s = *state_;
  Window& w = s.current_window();
  const Rect in = w.interior();
  first_row = std::max(first_row, 0);
  // Rows above first_row keep their text, and the write position moves to the first cleared row.
  fill_rect(s.grid, {in.top + first_row, in.left, in.bottom, in.right}, Cell{' ', w.attr});
  w.write_row = first_row;
  w.write_column = 0;
  console_.changed();
}

void WindowKit::window_paint(WindowHandle window, uint8_t attr) {
  State& s = *state_;
  Window* w = s.find(window);
  if (w == nullptr) return;
  s.current = window;
  // The new attribute stays with the window for later writes. The border is not repainted and the
  // stack order does not change.
  w->attr = attr;
  fill_rect(s.grid, w->interior(), Cell{' ', attr});
  w->write_row = 0;
  w->write_column = 0;
  console_.changed();
}

void WindowKit::window_write(int row, int column, std::string_view text) {
  State& s = *state_;
  Window& w = s.current_window();
  write_text(s, w, row, column, text, w.attr);
  console_.changed();
}

void WindowKit::window_write_centred(int row, std::string_view text) {
  const int width = state_->current_window().interior().width();
  const int length = static_cast<int>(text.size());
  window_write(row, std::max((width - length) / 2, 0), text);
}

void WindowKit::window_write_int(int row, int column, int value, int width) {
  if (width <= 0) return;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  const std::string number(digits);
  std::string shown;
  // A number that does not fit is shown as asterisks rather than cut to a wrong value: 1234 in
  // width 3 gives "***", while 42 in width 5 is padded to "   42".
  if (static_cast<int>(number.size()) > width) {
    shown.assign(static_cast<size_t>(width), '*');
  } else {
    shown.assign(static_cast<size_t>(width) - number.size(), ' ');
    shown += number;
  }
  window_write(row, column, shown);
}

void WindowKit::window_deactivate(WindowHandle window) {
  State& s = *state_;
  Window* w = s.find(window);
  if (!w || !w->shown) return;
  const WindowHandle previous = s.current;
  const bool was_top = s.top() == window;
  // The top window may be another one lying over this area, so it is copied before the area is
  // cleared below.
  if (Window* top = s.top_window(); top && top->shown && top->keeps) {
    top->kept = copy_out(s.grid, top->rect);
  }
  w->shown = false;
  s.stack.erase(std::remove(s.stack.begin(), s.stack.end(), window), s.stack.end());
  // A hidden window goes to the bottom of the stack instead of leaving it, so shown windows stay
  // above it.
  s.stack.insert(s.stack.begin(), window);
  // The saved cells are put back only from the top, since restoring them lower down would paint
  // over the windows above. Otherwise the area is blanked and the shown windows that keep contents
  // are copied back from bottom to top.
  if (was_top && w->saves) {
    copy_in(s.grid, w->saved);
  } else {
    fill_rect(s.grid, w->rect, Cell{' ', w->attr});
    for (WindowHandle h : s.stack) {
      Window* k = s.find(h);
      if (k && k->shown && k->keeps) copy_in(s.grid, k->kept);
    }
  }
  Window* top = s.top_window();
  // With no shown window left on top, the selection stays as it was before the call.
  s.current = top && top->shown ? s.top() : previous;
  console_.changed();
}

void WindowKit::window_close(WindowHandle window) {
  State& s = *state_;
  if (!s.find(window)) return;
  // Only the record goes; the grid is untouched, so a shown window must be deactivated first if it
  // is to vanish from the screen.
  s.windows.erase(window);
  s.stack.erase(std::remove(s.stack.begin(), s.stack.end(), window), s.stack.end());
  if (s.current == window) s.current = s.top();
}

void WindowKit::cursor_set(int row, int column) {
  State& s = *state_;
  const Rect in = s.current_window().interior();
  const int r = in.top + row;
  const int c = in.left + column;
  console::CellGrid& g = s.grid;
  // Negative positions hide the cursor, which callers use as (-1, -1). The upper limits are those
  // of the screen, not of the window. A hidden cursor is parked on the row below the last one.
  if (row < 0 || column < 0 || r >= console::kRows || c >= console::kColumns) {
    g.cursor_hidden = true;
    g.cursor_row = console::kRows;
    g.cursor_column = 0;
  } else {
    g.cursor_hidden = false;
    g.cursor_row = r;
    g.cursor_column = c;
  }
  console_.changed();
}

int WindowKit::key_read() { return console_.read_key(); }

bool WindowKit::key_waiting() { return console_.key_waiting(); }

void WindowKit::beep() { console_.bell(); }

}  // namespace screen
