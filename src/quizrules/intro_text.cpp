#include "quizrules/intro_text.h"

#include "quizrules/quiz_limits.h"

namespace quizrules {

std::vector<std::string> join_paragraphs(const std::vector<std::string>& lines) {
  std::vector<std::string> paragraphs;
  std::string current;
  for (const std::string& line : lines) {
    if (line.empty()) {
      if (!current.empty()) paragraphs.push_back(current);
      current.clear();
      continue;
    }
    if (!current.empty()) current += ' ';
    current += line;
  }
  if (!current.empty()) paragraphs.push_back(current);
  return paragraphs;
}

std::string intro_file_bytes(const std::vector<std::string>& paragraphs) {
  std::string out;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) out += "\r\n";
    out += paragraphs[i];
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> intro_file_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string current;
  bool any = false;
  for (char c : bytes) {
    if (c == 26) break;
    if (c == '\r') continue;
    any = true;
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
      any = false;
      continue;
    }
    current += c;
  }
  if (any) lines.push_back(current);
  return lines;
}

// Follows the window's word-by-word layout: a word ends at a blank or a line
// end, takes its length plus one column, wraps when it would pass column 50,
// and a line end in the file starts a new row.
bool intro_fits_window(std::string_view bytes) {
  constexpr size_t kLongestWord = 51;
  std::string text;
  for (char c : bytes) {
    if (c == 26) break;
    if (c != '\r') text += c;
  }
  size_t pos = 0;
  int column = 1;
  int row = 1;
  while (true) {
    std::string word;
    bool line_end = false;
    bool file_end = false;
    bool cut_word = false;
    bool soft = false;
    while (true) {
      if (pos >= text.size()) {
        file_end = true;
        break;
      }
      char c = text[pos++];
      if (static_cast<unsigned char>(c) == 0x8D) {
        soft = true;
        continue;
      }
      if (c == ' ') break;
      if (c == '\n') {
        line_end = !soft;
        break;
      }
      soft = false;
      word += c;
      if (word.size() == kLongestWord) {
        cut_word = true;
        break;
      }
    }
    const int length = static_cast<int>(word.size()) + 1;
    if (column + length > kIntroColumns + 1) {
      column = 1;
      ++row;
    }
    if (row > kIntroLines) {
      // Blanks and line ends past the last row lose nothing.
      return word.empty() && text.find_first_not_of(" \n", pos) == std::string::npos;
    }
    column += length;
    if (line_end) {
      column = 1;
      ++row;
    }
    // A word of 51 bytes ends the text: whatever follows is not shown.
    if (cut_word) return text.find_first_not_of(" \n", pos) == std::string::npos;
    if (file_end) return true;
  }
}

}  // namespace quizrules
