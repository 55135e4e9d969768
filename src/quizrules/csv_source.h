// Quizzes from spreadsheets: CSV with RFC 4180 quoting, one row per item
// (name1, name2, clue1 .. clueN); the title, file name and introduction
// come from the command line.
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
// is skipped; rows end in CR LF or LF; a quoted cell may hold commas, line
// ends and doubled quotes. Returns false with an error naming the line.
bool parse_csv(std::string_view content, const std::string& file, std::vector<std::vector<CsvCell>>* rows,
               std::vector<SourceError>* errors);

struct CsvQuizOptions {
  std::string title;  // UTF-8
  std::string file_name;
  std::vector<std::string> intro;  // paragraphs, already in code page 437
};

// Reads a whole CSV source into a quiz, checked as a text source is.
bool read_csv_source(std::string_view content, const std::string& file, const CsvQuizOptions& options, Quiz* quiz,
                     std::vector<SourceError>* errors);

}  // namespace quizrules
