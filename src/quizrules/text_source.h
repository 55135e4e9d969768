// The quiz source text an editor writes (UTF-8):
//
//   # a comment
//   title: World Capitals
//   file: CAPITALS
//   intro:
//   Paragraphs of the introduction; an empty line separates them.
//   item: Buenos | Aires
//   One to twenty clue lines, each up to 70 characters.
//
// Keywords stand at the very start of a line, in any case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quizrules/quiz.h"

namespace quizrules {

// Reads a whole source; `file` names it in messages. Returns false with
// every error found (nothing is kept from a source with errors).
bool read_text_source(std::string_view content, const std::string& file, Quiz* quiz,
                      std::vector<SourceError>* errors);

// Splits text into lines: a UTF-8 byte-order mark at the start is skipped,
// lines end in LF or CR LF.
std::vector<std::string_view> split_source_lines(std::string_view content);

// Reads an introduction file (--intro): paragraphs as in a source, no
// comments. Returns false with the errors found.
bool read_intro_file(std::string_view content, const std::string& file, std::vector<std::string>* paragraphs,
                     std::vector<SourceError>* errors);

}  // namespace quizrules
