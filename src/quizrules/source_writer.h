// A quiz back to a source that `add` reads into the same items and clues.
#pragma once

#include <string>
#include <vector>

#include "quizrules/quiz.h"

namespace quizrules {

// The text form. Fails, with one message per text, when a text cannot be
// written so that it reads back the same: a clue line or a paragraph that
// starts with '#' would read as a comment, an answer part holding '|'
// would split. The CSV form holds any text.
bool write_text_source(const Quiz& quiz, std::string* out, std::vector<std::string>* problems);

// The CSV form, with a byte-order mark so that spreadsheets read UTF-8,
// a row of column names and CR LF row ends. A cell that a spreadsheet
// would take for a formula is written as text (cell_as_text). Title, file
// name and introduction are not part of it.
std::string write_csv_source(const Quiz& quiz);

// The row of column names, with its CR LF.
std::string csv_header_row();

}  // namespace quizrules
