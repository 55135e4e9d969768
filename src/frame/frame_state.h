// The frame's state: the colour attributes by role and the windows made
// once at start-up.
#pragma once

#include <cstdint>

#include "platform/screen/window_kit.h"

namespace frame {

// The attribute bit that makes a cell blink; a blinking use of a role adds
// it to the role's attribute.
inline constexpr uint8_t kBlink = 0x80;

constexpr uint8_t blinking(uint8_t attr) { return static_cast<uint8_t>(attr | kBlink); }

// Colour attributes by role, chosen once at start-up.
struct ColourScheme {
  int16_t colour_display = 1;  // 1 colour, 0 monochrome
  uint8_t attr_normal = 0x0F;
  uint8_t attr_player1 = 0x05;
  uint8_t attr_player2 = 0x03;
  uint8_t attr_block_player1 = 0x50;
  uint8_t attr_block_player2 = 0x30;
  uint8_t attr_board = 0x1F;
  uint8_t attr_revealed_text = 0x1E;
  uint8_t attr_menu = 0x70;
  uint8_t attr_menu_bar = 0x4F;
  uint8_t attr_title = 0x71;
  uint8_t attr_message = 0x75;
  uint8_t attr_hint = 0x04;
  uint8_t attr_clue_window = 0x4F;
  uint8_t attr_answer_box = 0x70;
  uint8_t attr_answer_field = 0x1F;
  uint8_t attr_form = 0x30;
  uint8_t attr_form_field = 0x1E;
};

// The windows created once at start-up (the block windows are in the block
// records).
struct WindowSet {
  screen::WindowHandle main_window = 0;
  screen::WindowHandle status_window = 0;
  screen::WindowHandle result_window = 0;
  screen::WindowHandle bonus_window = 0;
  screen::WindowHandle indexing_window = 0;
  screen::WindowHandle quiz_menu_window = 0;
};

// What the frame keeps for the whole run, and what the other subsystems draw
// with.
struct FrameState {
  ColourScheme colours;
  WindowSet windows;
};

}  // namespace frame
