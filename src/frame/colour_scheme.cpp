/*
 * Asks the console once whether it has colour, then fills every role attribute from that answer.
 * In each pair the first value is for colour and the second for monochrome.
 */
#include "frame/colour_scheme.h"

namespace frame {

int16_t colour_display_test(const console::Console& console) { return console.colour() ? 1 : 0; }

void colour_scheme_set(ColourScheme& c, const console::Console& console) {
  c.colour_display = colour_display_test(console);
  const bool colour = c.colour_display != 0;
  c.attr_normal = colour ? 0x0F : 0x07;
  c.attr_player1 = colour ? 0x05 : 0x07;
  // Without colour the players are told apart by reverse video: 0x07 is light on black, 0x70 black
  // on light.
  c.attr_player2 = colour ? 0x03 : 0x70;
  c.attr_block_player1 = colour ? 0x50 : 0x70;
  c.attr_block_player2 = colour ? 0x30 : 0x70;
  c.attr_board = colour ? 0x1F : 0x70;
  c.attr_revealed_text = colour ? 0x1E : 0x01;
  c.attr_menu = colour ? 0x70 : 0x07;
  c.attr_menu_bar = colour ? 0x4F : 0x70;
  c.attr_title = colour ? 0x71 : 0x07;
  c.attr_message = colour ? 0x75 : 0x07;
  c.attr_hint = colour ? 0x04 : 0x07;
  c.attr_clue_window = colour ? 0x4F : 0x07;
  c.attr_answer_box = 0x70;
  c.attr_answer_field = colour ? 0x1F : 0x07;
  c.attr_form = colour ? 0x30 : 0x70;
  c.attr_form_field = colour ? 0x1E : 0x07;
}

}  // namespace frame
