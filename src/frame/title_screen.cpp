/*
 * Draws the opening screen and the header. title_screen puts the notice in the main window and
 * plays the title in a pop-up over it until a key is waiting; it then closes the pop-up and calls
 * header_redraw, which clears the notice away. The main loop calls header_redraw again after each
 * turn of the menu.
 */
#include "frame/title_screen.h"

#include <array>
#include <string>
#include <string_view>

namespace frame {
namespace {

// The blank at the end makes this 14 characters, the step by which the animation moves its column.
constexpr std::string_view kTitleText = "G R I D W I T ";
constexpr std::string_view kHeaderTitle = " G R I D W I T ";
constexpr int kPublisherWidth = 45;

// The words centred in a line of exactly 45 characters.
std::string publisher_line(std::string_view words) {
  // An odd blank goes to the right: 22 characters leave 23 blanks, 11 before and 12 after. The
  // words must not be longer than 45 characters, or the negative pad would become a huge count.
  const int pad = kPublisherWidth - static_cast<int>(words.size());
  std::string line(pad / 2, ' ');
  line += words;
  line.append(pad - pad / 2, ' ');
  return line;
}

const std::array<std::string, 3>& publisher_lines() {
  // Built at the first call and kept, so the returned reference stays good for later redraws.
  static const std::array<std::string, 3> lines = {
      publisher_line("Gridwit - a quiz game of sixteen blocks"),
      publisher_line("written by the Gridwit developers"),
      publisher_line("for one or two players"),
  };
  return lines;
}

constexpr std::array<std::string_view, 6> kNoticeLines = {
    "Gridwit is free software under the MIT licence: anyone",
    "may copy it, change it and share it, as long as its",
    "copyright and licence notice are kept with it.",
    "It comes with no warranty of any kind. New quizzes",
    "are written with the quiz tool and added to the",
    "catalogue; the study sheet helps the players learn.",
};
constexpr std::string_view kDocumentationLine = "See GW.DOC for the rules and tips.";

constexpr std::array<uint8_t, 13> kColourTitleColours = {0x01, 0x02, 0x04, 0x03, 0x05, 0x0E, 0x0F,
                                                         0x06, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
// Has as many entries as the colour table, because one random index from 0 to 12 serves both.
constexpr std::array<uint8_t, 13> kMonoTitleColours = {0x0F, 0x0F, 0x0F, 0x70, 0x0F, 0x0F, 0x0F,
                                                       0x0F, 0x0F, 0x0F, 0x0F, 0x70, 0x0F};

}  // namespace

void title_screen(screen::WindowKit& wk, console::Random& random, const FrameState& frame) {
  const ColourScheme& c = frame.colours;
  const bool colour = c.colour_display != 0;
  const std::array<uint8_t, 13>& title_colours = colour ? kColourTitleColours : kMonoTitleColours;

  wk.window_activate(frame.windows.main_window);
  wk.window_set_attribute(c.attr_player2);
  for (int i = 0; i < 3; ++i) wk.window_write_centred(5 + i, publisher_lines()[i]);

  wk.window_set_attribute(colour ? 0x02 : c.attr_player1);
  for (int i = 0; i < 6; ++i) wk.window_write(13 + i, 13, kNoticeLines[i]);
  wk.window_set_attribute(c.attr_player2);
  wk.window_write(20, 23, kDocumentationLine);

  // Columns 12 to 67 make 56, just room for four copies of the 14-character title.
  screen::WindowHandle title_window = wk.window_define(1, 12, 4, 67);
  wk.window_save_under();
  wk.window_activate(title_window);

  // Four copies a row on the window's first three rows, recoloured one after
  // another until a key is waiting; the generator is not seeded yet, so the
  // colours come in the same order at every start.
  int row = 0;
  int column = 0;
  while (!wk.key_waiting()) {
    wk.window_set_attribute(title_colours[random.next() % 13]);
    wk.window_write(row, column, kTitleText);
    wk.console().sleep_ms(50);
    column += 14;
    // Copies start at columns 0, 14, 28 and 42; at 56 the row is full. After twelve copies the
    // writing returns to the top left and paints over the old ones.
    if (column == 56) {
      column = 0;
      if (++row == 3) row = 0;
    }
  }
  // Takes the key that ended the loop, which would otherwise be waiting for the quiz menu.
  wk.key_read();

  wk.window_deactivate(title_window);
  wk.window_close(title_window);
  header_redraw(wk, frame);
}

void header_redraw(screen::WindowKit& wk, const FrameState& frame) {
  const ColourScheme& c = frame.colours;
  const bool colour = c.colour_display != 0;

  wk.window_activate(frame.windows.status_window);
  wk.window_set_attribute(c.attr_normal);
  wk.window_clear(0);

  // Activated after the status window so that the header lines below go to the main window, which
  // is also the current one on return.
  wk.window_activate(frame.windows.main_window);
  wk.window_set_attribute(c.attr_normal);
  wk.window_clear(0);

  // The two roles swap without colour, so that the title gets the reverse video of player 2 and
  // the lines under it stay plain.
  wk.window_set_attribute(colour ? c.attr_player1 : c.attr_player2);
  wk.window_write(0, 31, kHeaderTitle);
  wk.window_set_attribute(colour ? c.attr_player2 : c.attr_player1);
  for (int i = 0; i < 3; ++i) wk.window_write_centred(1 + i, publisher_lines()[i]);
}

}  // namespace frame
