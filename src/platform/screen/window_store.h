// The inside of the window kit: what each window holds and the stack of
// windows, shared by the window, message box, menu and field-entry code.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/console/cell_grid.h"
#include "platform/screen/cell_ops.h"
#include "platform/screen/window_kit.h"

namespace screen {

struct MenuItem {
  const std::string* text = nullptr;  // the caller's text, drawn each time
  int value = 0;
  uint8_t key = 0;
  bool choose_on_key = true;
  int hot_position = 0;
  MenuAction action = nullptr;
  uint8_t attr = 0x0F;
};

struct Field {
  int row = 0;
  int column = 0;
  std::string* text = nullptr;  // a text field's buffer, or
  int16_t* flag = nullptr;      // a yes/no field's flag
  std::string picture;
  uint8_t attr = 0x70;
};

struct Window {
  Rect rect;  // the cells it occupies, border included
  bool has_border = false;
  Border border{};
  uint8_t border_attr = 0x0F;
  bool has_title = false;
  int title_row = 0;
  int title_column = -1;
  std::string title;
  uint8_t title_attr = 0x0F;
  uint8_t attr = 0x0F;
  bool keeps = false;
  bool saves = false;
  bool shown = false;
  Snapshot kept;   // its own contents, taken while it was on top
  Snapshot saved;  // what lay under it when it was last activated
  int write_row = 0;
  int write_column = 0;
  // Menu.
  uint8_t item_attr = 0x0F;
  uint8_t bar_attr = 0x70;
  std::vector<MenuItem> items;
  int menu_rows = 0;  // visible item rows, set by menu_layout
  bool choose_on_point = false;  // one point chooses; else it bars, and a second chooses
  // Field entry.
  uint8_t field_attr = 0x70;
  std::vector<Field> fields;
  struct PointKey {
    int row, column, width, key;
  };
  std::vector<PointKey> point_keys;

  Rect interior() const {
    if (!has_border) return rect;
    return {rect.top + 1, rect.left + 1, rect.bottom - 1, rect.right - 1};
  }
};

struct WindowKit::State {
  console::CellGrid grid;
  std::map<WindowHandle, Window> windows;
  std::vector<WindowHandle> stack;  // bottom to top; windows activated at least once
  WindowHandle current = 0;         // 0: no window; operations act on the whole screen
  WindowHandle next_handle = 1;
  Window screen;                    // stands in for the current window while there is none
  int items_added = 0;              // the kit's item store, for default item values
  bool insert_mode = false;         // field entry; lasts for the whole run

  State() { screen.rect = {0, 0, console::kRows - 1, console::kColumns - 1}; }
  Window* find(WindowHandle h) {
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : &it->second;
  }
  Window& current_window() {
    Window* w = find(current);
    return w ? *w : screen;
  }
  WindowHandle top() const { return stack.empty() ? 0 : stack.back(); }
  Window* top_window() { return find(top()); }
};

// Drawing helpers over the state.
void draw_frame(WindowKit::State& s, Window& w);  // fill, border and title
void write_text(WindowKit::State& s, Window& w, int row, int column, std::string_view text,
                uint8_t attr);

}  // namespace screen
