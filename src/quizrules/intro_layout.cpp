/*
 * Turns raw file bytes into the text to lay out, then places it word by word in a single pass,
 * keeping a 1-based row and column. The pass stops at the end of the text, at an overlong word or
 * below the last row, and whatever remains unplaced decides shows_all.
 */
#include "quizrules/intro_layout.h"

#include "quizrules/quiz_limits.h"

namespace quizrules {
namespace {

// The cast makes comparisons with text bytes hold where char is signed, since 0x8D is above 127.
constexpr char kSoftReturn = static_cast<char>(0x8D);
constexpr char kEndOfText = 26;
constexpr size_t kLongestWord = 51;
constexpr int kLineLimit = kIntroColumns + 1;  // a word's blank may stand in column 50, no further

bool shows(char b) { return b != ' ' && b != '\n' && b != kSoftReturn; }

bool shows_any(std::string_view text) {
  for (char b : text)
    if (shows(b)) return true;
  return false;
}

}  // namespace

std::string intro_text_as_read(std::string_view file_bytes) {
  std::string text;
  text.reserve(file_bytes.size());
  for (char b : file_bytes) {
    if (b == kEndOfText) break;
    if (b != '\r') text += b;
  }
  return text;
}

IntroLayout lay_out_intro(std::string_view text) {
  IntroLayout layout;
  size_t pos = 0;
  int column = 1;
  int row = 1;
  bool text_ends = false;
  while (!text_ends) {
    const size_t word_start = pos;
    std::string word;
    bool ended_by_line_feed = false;
    bool after_soft_return = false;
    for (;;) {
      if (pos == text.size()) {
        text_ends = true;
        break;
      }
      const char b = text[pos++];
      if (b == ' ') break;
      if (b == '\n') {
        // Only a line feed directly after a soft return counts as a blank; any byte between them
        // resets the flag.
        ended_by_line_feed = !after_soft_return;
        break;
      }
      if (b == kSoftReturn) {
        after_soft_return = true;
        continue;
      }
      after_soft_return = false;
      word += b;
      if (word.size() == kLongestWord) {
        text_ends = true;
        break;
      }
    }
    word += ' ';
    const int length = static_cast<int>(word.size());
    // A 9-byte word has length 10 with its blank: at column 41 it gives 51 and stays, at column 42
    // it gives 52 and moves down.
    if (column + length > kLineLimit) {
      column = 1;
      ++row;
    }
    if (row > kIntroLines) {
      // Counted from the word's start, because this word was read but not placed; trailing blanks
      // and line feeds alone leave shows_all true.
      layout.shows_all = !shows_any(text.substr(word_start));
      return layout;
    }
    layout.words.push_back({row, column, word});
    column += length;
    if (ended_by_line_feed) {
      column = 1;
      ++row;
    }
  }
  layout.shows_all = !shows_any(text.substr(pos));
  return layout;
}

}  // namespace quizrules
