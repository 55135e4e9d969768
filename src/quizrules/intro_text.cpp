/*
 * Converts an introduction between source lines, paragraphs and file bytes, and asks the layout
 * whether the window holds it.
 */
#include "quizrules/intro_text.h"

#include "quizrules/intro_layout.h"

namespace quizrules {

std::vector<std::string> join_paragraphs(const std::vector<std::string>& lines) {
  std::vector<std::string> paragraphs;
  std::string current;
  for (const std::string& line : lines) {
    if (line.empty()) {
      // Several empty lines in a row add no empty paragraph, since current is already empty after
      // the first.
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
    // Paragraphs "A" and "B" become "A", CR LF, CR LF, "B", CR LF: the empty line stands between
    // paragraphs, not after the last.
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
  // A last line without a line feed still counts, while a closing line feed adds no empty line.
  if (any) lines.push_back(current);
  return lines;
}

bool intro_fits_window(std::string_view bytes) { return lay_out_intro(intro_text_as_read(bytes)).shows_all; }

}  // namespace quizrules
