// Quizzes from spreadsheets: one row per item (name1, name2, clue1 ..
// clueN); the title, file name and introduction come from elsewhere (the
// command line, the workshop's form). One reader for `gridwit-quiz add`
// and the workshop: the text's encoding and separator are found, a header
// row of column names is skipped, line breaks in cells are taken as the
// field allows, and characters that code page 437 lacks are mapped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quizrules/quiz.h"

namespace quizrules {

struct CsvCell {
  std::string text;  // UTF-8, as written
  int line = 0;      // where the cell starts
};

// Splits CSV text into rows of cells. A UTF-8 byte-order mark at the start
// is skipped; rows end in CR LF or LF; a quoted cell may hold separators,
// line ends and doubled quotes. Returns false with an error naming the line.
bool parse_csv(std::string_view content, const std::string& file, std::vector<std::vector<CsvCell>>* rows,
               std::vector<SourceError>* errors, char separator = ',');

// The bytes of a CSV file as UTF-8: UTF-8 with or without a byte-order
// mark, UTF-16 with one, else Windows-1252 (what spreadsheets write in
// western European settings). `encoding` says which, in words.
std::string decode_sheet_text(std::string_view bytes, std::string* encoding);

// The separator of CSV text: comma, semicolon or tab, whichever splits its
// first rows most evenly (outside quotes); a comma when none does.
char find_separator(std::string_view utf8);

// The column names of the template, which the reader knows and skips.
std::vector<std::string> sheet_column_names();

// One item of a sheet, its texts still UTF-8.
struct SpreadsheetItem {
  std::string name1, name2;
  std::vector<std::string> clues;
  int line = 0;                 // the row's first line
  std::vector<int> clue_lines;  // one per clue line
};

struct SpreadsheetItems {
  std::string encoding;  // "" for cells that were never bytes
  char separator = ',';
  bool header = false;  // the first row held column names and was skipped
  std::vector<SpreadsheetItem> items;
  // What was done to cells on the way, to be shown as warnings: line
  // breaks in answers, cells split into clue lines.
  std::vector<SourceError> notes;
};

// Rows of cells to items: rows of empty cells are skipped, a first row of
// column names too; a clue cell of several lines becomes that many clue
// lines, a line break in an answer part a blank.
void items_from_rows(const std::vector<std::vector<CsvCell>>& rows, const std::string& file, SpreadsheetItems* out);

// CSV bytes to items. `separator` 0: found.
bool read_csv_items(std::string_view bytes, const std::string& file, SpreadsheetItems* out, std::vector<SourceError>* errors,
                    char separator = 0);

struct CsvQuizOptions {
  std::string title;  // UTF-8
  std::string file_name;
  std::vector<std::string> intro;  // paragraphs, already in code page 437
};

// Items to a checked quiz in code page 437; `warnings` gets the notes and
// each character mapped ("’ became '"). A character with no form in code
// page 437 is an error.
bool quiz_from_items(const SpreadsheetItems& sheet, const std::string& file, const CsvQuizOptions& options, Quiz* quiz,
                     std::vector<SourceError>* errors, std::vector<SourceError>* warnings);

// Reads a whole CSV source into a quiz, checked as a text source is.
bool read_csv_source(std::string_view content, const std::string& file, const CsvQuizOptions& options, Quiz* quiz,
                     std::vector<SourceError>* errors, std::vector<SourceError>* warnings = nullptr);

// A cell as a spreadsheet will show it as text: one that starts with = + -
// @, a tab or a CR (after any apostrophes) gets an apostrophe before it,
// which read_csv_items takes off again.
std::string cell_as_text(const std::string& utf8);

}  // namespace quizrules
