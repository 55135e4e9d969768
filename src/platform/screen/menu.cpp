/*
 * Builds pop-up menus on a window and runs them. Items are added to the current window, and the
 * calls that set a value, key or action change the item added last, so they must follow their
 * menu_add_item. menu_layout then sizes the window to its items, and menu_run redraws after each
 * key or point, moving a bar through a scrolling view until an item without an action is chosen or
 * the menu is left. Keys and points share one MenuView, whose scroll_to_bar brings the bar back
 * into sight after each move.
 */
#include <algorithm>

#include "platform/console/keys.h"
#include "platform/screen/window_kit.h"
#include "platform/screen/window_store.h"

namespace screen {

using namespace console;

namespace {

// Folds only a to z; other bytes, accented letters of the code page among them, match only
// themselves.
uint8_t upper(int key) {
  return static_cast<uint8_t>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
}

// Where the bar is and which item stands on the first visible row.
struct MenuView {
  int count = 0;
  int rows = 1;
  int bar = 0;
  int top = 0;

  int last() const { return count - 1; }
  int bottom_row_item() const { return std::min(top + rows - 1, last()); }
  // Scrolls no further than needed. With 5 rows and top 3, items 3 to 7 show; a bar on 8 makes top
  // 4, a bar on 2 makes it 2.
  void scroll_to_bar() {
    if (bar < top) top = bar;
    if (bar > top + rows - 1) top = bar - rows + 1;
  }
};

void draw_menu(WindowKit::State& s, Window& w, const MenuView& view) {
  const Rect in = w.interior();
  const int width = in.width();
  for (int row = 0; row < view.rows; ++row) {
    fill_rect(s.grid, {in.top + row, in.left, in.top + row, in.right}, {' ', w.attr});
    const int i = view.top + row;
    if (i > view.last()) continue;
    const MenuItem& item = w.items[i];
    const std::string& t = *item.text;
    // The text starts one column in and stops one short of the right edge, leaving a blank on
    // either side. The bar therefore colours the characters of the text and not the whole row.
    const int shown = std::min(static_cast<int>(t.size()), width - 2);
    for (int k = 0; k < shown; ++k) {
      uint8_t a = item.attr;
      if (i == view.bar) {
        a = w.bar_attr;
      } else if (k == item.hot_position) {
        // Bit 0x08 is the intensity bit of a text-mode attribute, so the hot letter shows
        // brighter. A hot_position outside the shown text marks nothing.
        a = static_cast<uint8_t>(item.attr | 0x08);
      }
      put_cell(s.grid, in.top + row, in.left + 1 + k, {static_cast<uint8_t>(t[k]), a});
    }
  }
}

// The next item after the barred one whose hot key is `key`, going round.
// An extended key is no character and matches no item.
int next_hot_item(const Window& w, int bar, int key) {
  if (key > 0xFF) return -1;
  const int n = static_cast<int>(w.items.size());
  // Starts after the bar and comes to the barred item last, so a repeated key steps through items
  // that share it. With 4 items and the bar on 2 the order is 3, 0, 1, 2.
  for (int step = 1; step <= n; ++step) {
    const int i = (bar + step) % n;
    if (upper(w.items[i].key) == upper(key)) return i;
  }
  return -1;
}

// Pointing at a menu: an item moves the bar there, and the item under the
// bar (or any item, in a menu that chooses on pointing) is chosen; the
// border above or below a list that scrolls moves it by one item. Returns
// the item chosen, or -1.
int point_at(const Window& w, MenuView& view, int row, int column) {
  const Rect in = w.interior();
  if (column < w.rect.left || column > w.rect.right) return -1;
  if (row >= in.top && row < in.top + view.rows && column >= in.left && column <= in.right) {
    const int i = view.top + (row - in.top);
    if (i > view.last()) return -1;
    const bool choose = i == view.bar || w.choose_on_point;
    view.bar = i;
    return choose ? i : -1;
  }
  // The bar is put just outside the visible rows, and the caller's scroll_to_bar then shifts the
  // list by one.
  if (row == w.rect.top && view.top > 0) view.bar = view.top - 1;
  if (row == w.rect.bottom && view.bottom_row_item() < view.last()) view.bar = view.bottom_row_item() + 1;
  return -1;
}

}  // namespace

void WindowKit::menu_set_attributes(uint8_t item_attr, uint8_t bar_attr) {
  Window& w = state_->current_window();
  w.item_attr = item_attr;
  w.bar_attr = bar_attr;
}

void WindowKit::menu_add_item(const std::string& text) {
  State& s = *state_;
  Window& w = s.current_window();
  MenuItem item;
  item.text = &text;
  // The counter belongs to the whole kit and not to one menu, so a default value is not the item's
  // position. Callers that need fixed results set their own value.
  item.value = ++s.items_added;
  item.key = text.empty() ? 0 : static_cast<uint8_t>(text[0]);
  item.attr = w.item_attr;
  w.items.push_back(item);
}

void WindowKit::menu_set_item_value(int value) {
  Window& w = state_->current_window();
  if (!w.items.empty()) w.items.back().value = value;
}

void WindowKit::menu_set_item_key(char key, bool choose_on_key, int hot_position) {
  Window& w = state_->current_window();
  if (w.items.empty()) return;
  w.items.back().key = static_cast<uint8_t>(key);
  w.items.back().choose_on_key = choose_on_key;
  w.items.back().hot_position = hot_position;
}

void WindowKit::menu_set_item_action(MenuAction action) {
  Window& w = state_->current_window();
  if (!w.items.empty()) w.items.back().action = action;
}

void WindowKit::menu_set_choose_on_point(bool choose) { state_->current_window().choose_on_point = choose; }

void WindowKit::menu_layout(WindowHandle window, int row, int column) {
  Window* w = state_->find(window);
  if (!w) return;
  int width = 0;
  for (const MenuItem& item : w->items) width = std::max(width, static_cast<int>(item.text->size()));
  // The title may use the full interior width, while items need a blank on each side. A title of
  // 22 counts as 20 here and the next line makes the interior 22.
  if (w->has_title) width = std::max(width, static_cast<int>(w->title.size()) - 2);
  width = std::min(width + 2, kColumns - 2);
  const int count = static_cast<int>(w->items.size());
  // Two rows go to the border. At row 5 of 25 at most 18 items show and the bottom border falls on
  // row 24; the rest are reached by scrolling.
  const int height = std::max(1, std::min(count, kRows - row - 2));
  // Moves the box left until it fits. An interior of 20 asked for at column 70 goes to 58, with
  // its right border in column 79.
  if (column + width + 2 > kColumns) column = kColumns - width - 2;
  w->rect = {row, column, row + height + 1, column + width + 1};
  if (!w->has_border) {
    w->has_border = true;
    w->border = kBorderSingle;
    w->border_attr = 0x0F;
  }
  w->menu_rows = height;
  w->saves = true;
}

int WindowKit::menu_run(WindowHandle window) {
  State& s = *state_;
  Window* w = s.find(window);
  if (!w) return kNoChoice;
  // Taken before the activation, so that the caller's current window can be selected again at the
  // end.
  const WindowHandle previous = s.current;
  window_activate(window);

  MenuView view;
  view.count = static_cast<int>(w->items.size());
  view.rows = std::max(1, std::min(view.count, w->interior().height()));
  int result = kNoChoice;
  // An empty menu skips the loop and returns kNoChoice; last() would be -1 and no item could carry
  // the bar.
  bool done = view.count == 0;
  while (!done) {
    draw_menu(s, *w, view);
    console_.changed();
    int key = key_read();
    int chosen = -1;
    if (is_point(key)) {
      chosen = point_at(*w, view, point_row(key), point_column(key));
      view.scroll_to_bar();
      if (chosen < 0) continue;
      // The point has already chosen an item. With key 0 the hot key test below fails, and the
      // choice goes on to the code shared with Enter.
      key = 0;
    }
    switch (key) {
      case kKeyUp:
      case kKeyCtrlE:
        view.bar = view.bar == 0 ? view.last() : view.bar - 1;
        break;
      case kKeyDown:
      case kKeyCtrlX:
        view.bar = view.bar == view.last() ? 0 : view.bar + 1;
        break;
      case kKeyHome:
      case kKeyCtrlA:
        view.bar = view.top = 0;
        break;
      case kKeyEnd:
        view.bar = view.last();
        view.top = std::max(0, view.count - view.rows);
        break;
      case kKeyPgUp:
      case kKeyCtrlR:
        // The first press goes to the top visible item, the next one turns a page back, stopping
        // at item 0.
        if (view.bar != view.top) {
          view.bar = view.top;
        } else {
          view.bar = view.top = std::max(0, view.top - view.rows);
        }
        break;
      case kKeyPgDn:
      case kKeyCtrlN:
        if (view.bar != view.bottom_row_item()) {
          view.bar = view.bottom_row_item();
        } else {
          // The last page stays full. With 10 items in 4 rows, presses from the top put the bar on
          // 3, then 7 (top 4), then 9 (top 6).
          view.top = std::min(std::max(0, view.count - view.rows), view.top + view.rows);
          view.bar = view.bottom_row_item();
        }
        break;
      case kKeyEnter:
        chosen = view.bar;
        break;
      case kKeyEsc:
      case kKeyCtrlC:
        done = true;
        break;
      case kKeyLeft:
      case kKeyRight:
      case kKeyCtrlS:
      case kKeyCtrlD:
        break;
      default:
        if (key >= 1 && key <= 0x7F00) {
          const int i = next_hot_item(*w, view.bar, key);
          if (i >= 0) {
            view.bar = i;
            if (w->items[i].choose_on_key) chosen = i;
          }
        }
        break;
    }
    view.scroll_to_bar();
    if (chosen >= 0) {
      const MenuItem& item = w->items[chosen];
      if (item.action) {
        // w and view.count are kept across this call. An action may add other windows, since a
        // std::map keeps its elements in place, but it must leave this window and its items as
        // they are.
        item.action();  // the menu stays up after an item's routine
      } else {
        result = item.value;
        done = true;
      }
    }
  }
  window_deactivate(window);
  window_select(previous);
  return result;
}

}  // namespace screen
