// The introduction text: paragraphs in the source, f.TXT on disk (one line
// per paragraph, an empty line between paragraphs, CR LF, code page 437).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quizrules {

// Source lines (already trimmed) to paragraphs: the lines of a paragraph are
// joined with single blanks, empty lines separate paragraphs, and empty
// lines at either end count for nothing.
std::vector<std::string> join_paragraphs(const std::vector<std::string>& lines);

// The bytes of f.TXT for these paragraphs.
std::string intro_file_bytes(const std::vector<std::string>& paragraphs);

// The lines of an intro file as the game reads it: carriage returns
// dropped, a Ctrl-Z ends the text.
std::vector<std::string> intro_file_lines(std::string_view bytes);

// True when the game's introduction window shows every word of the file:
// it fills 8 rows of 50 columns and drops what does not fit (the layout of
// intro_layout.h).
bool intro_fits_window(std::string_view bytes);

}  // namespace quizrules
