// Where the introduction window puts the words of an introduction text: the
// one layout that the game draws and that the checks and previews predict.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quizrules {

// A word as the window writes it, its one trailing blank included, at a
// row and column of the window's interior.
struct IntroWord {
  int row = 0;
  int column = 0;
  std::string text;
};

struct IntroLayout {
  std::vector<IntroWord> words;  // in the order they are written
  // False when a byte that shows (anything but a blank, a line feed or a
  // soft return 0x8D) is left out: the text went past the last row, or a
  // word of 51 bytes ended it early.
  bool shows_all = true;
};

// The text of an introduction file as the game reads it: every carriage
// return dropped, and a Ctrl-Z (26) ends it.
std::string intro_text_as_read(std::string_view file_bytes);

// Lays the text (as read) out word by word: a word ends at a blank or a line
// feed; a soft return 0x8D is dropped and turns a line feed right after it
// into a blank; a word and its blank go to the next row when they would pass
// column 50; a line feed starts a new row; a word of 51 bytes ends there and
// ends the text; nothing is written below row 8.
IntroLayout lay_out_intro(std::string_view text);

}  // namespace quizrules
