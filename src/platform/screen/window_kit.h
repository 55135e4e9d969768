// The screen kit: text-mode windows with borders, titles, saved and kept
// contents, pop-up menus and field entry, all drawn into one 25 x 80 cell
// grid that a Console shows. The operations keep the names the game uses.
//
// Exactly one window is current; writing, clearing, attribute and cursor
// operations act on it. Coordinates of writes are relative to the current
// window's interior. Until a window is defined (and after the current one
// is closed with none left on the stack) they act on the whole screen, so a
// message box can be shown right after screen_clear.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/cell_grid.h"
#include "platform/console/console.h"

namespace screen {

// Top line, bottom line, left side, right side, top-left, top-right,
// bottom-left and bottom-right corner, in code page 437.
using Border = std::array<uint8_t, 8>;
inline constexpr Border kBorderDouble = {0xCD, 0xCD, 0xBA, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC};
inline constexpr Border kBorderSingle = {0xC4, 0xC4, 0xB3, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9};

using WindowHandle = int;  // positive; 0 = none

// menu_run's result when the menu is left with Esc or Ctrl-C. Item values
// are the caller's; give none of them this value.
inline constexpr int kNoChoice = -1;

using MenuAction = void (*)();

class WindowKit {
 public:
  explicit WindowKit(console::Console& console);
  ~WindowKit();
  WindowKit(const WindowKit&) = delete;
  WindowKit& operator=(const WindowKit&) = delete;

  // Windows.
  void screen_clear();
  WindowHandle window_define(int top, int left, int bottom, int right);
  void window_set_attribute(uint8_t attr);
  uint8_t window_attribute() const;  // the current window's attribute
  void window_set_border(const Border& border, uint8_t attr);
  void window_set_title(int row, int column, std::string_view text, uint8_t attr);
  void window_keep_contents();
  void window_save_under();
  void window_activate(WindowHandle window);
  WindowHandle window_select(WindowHandle window);  // returns the previous current window
  WindowHandle window_current() const;
  void window_clear(int first_row);
  // window_select, window_set_attribute and window_clear(0) in one: the
  // window's interior painted blank in attr where it lies, without bringing
  // it to the top (the busy flash of a block).
  void window_paint(WindowHandle window, uint8_t attr);
  void window_write(int row, int column, std::string_view text);
  void window_write_centred(int row, std::string_view text);
  void window_write_int(int row, int column, int value, int width);
  void window_deactivate(WindowHandle window);
  void window_close(WindowHandle window);
  void cursor_set(int row, int column);
  // A centred pop-up of the title and lines; waits for any key, takes itself
  // away and returns the key.
  int message_box(std::string_view title, std::initializer_list<std::string_view> lines);
  int message_box_lines(std::string_view title, const std::vector<std::string>& lines);

  // Keyboard.
  int key_read();
  bool key_waiting();

  // Pop-up menus; items are added to the current window, which was defined
  // with all four coordinates -1. The menu keeps a reference to each text.
  void menu_set_attributes(uint8_t item_attr, uint8_t bar_attr);
  void menu_add_item(const std::string& text);
  void menu_set_item_value(int value);
  void menu_set_item_key(char key, bool choose_on_key, int hot_position);
  // An item with an action runs it when chosen and the menu stays up.
  void menu_set_item_action(MenuAction action);
  // Pointing at an item of the current window's menu: off (the default), the
  // first point moves the bar there and a point on the bar chooses; on, one
  // point chooses.
  void menu_set_choose_on_point(bool choose);
  void menu_layout(WindowHandle window, int row, int column);
  int menu_run(WindowHandle window);  // the chosen item's value or kNoChoice

  // Field entry in the current window. A text field edits the caller's
  // buffer in place (its width: the picture's length, else the buffer's).
  void field_set_attribute(uint8_t attr);
  void field_define_text(int row, int column, std::string& buffer);
  void field_define_logical(int row, int column, int16_t& flag);
  void field_set_picture(std::string_view picture);
  // Pointing at these cells of the current window (a hint that names a
  // key, such as "F1=Help") ends the next read as that key would; removed
  // with the fields.
  void field_set_point_key(int row, int column, int width, int key);
  // Edits the fields and removes them; returns the key that ended the read,
  // Enter when a character filled the last field, 0 when there was none.
  int field_read_all();

  // The bell (a refused character; the game's beep).
  void beep();

  const console::CellGrid& grid() const;
  console::Console& console() { return console_; }

  // The kit's inside, shared by its source files (window_store.h).
  struct State;

 private:
  console::Console& console_;
  std::unique_ptr<State> state_;
};

}  // namespace screen
