/*
 * Turns a CSV text into a Quiz in two stages. parse_csv splits the text into rows of cells, each
 * with the line it starts on, and stops at the first syntax error. read_csv_source then makes an
 * item of each row that is not blank, converting its cells to code page 437 and collecting errors
 * as it goes, and validates the quiz only if nothing failed before.
 */
#include "quizrules/csv_source.h"

#include "quizrules/quiz_rules.h"

namespace quizrules {

bool parse_csv(std::string_view content, const std::string& file, std::vector<std::vector<CsvCell>>* rows,
               std::vector<SourceError>* errors) {
  // A UTF-8 byte order mark would otherwise become part of the first cell.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  rows->clear();
  std::vector<CsvCell> row;
  CsvCell cell;
  int line = 1;
  size_t pos = 0;
  bool row_open = false;  // something of the current row has been read

  auto end_cell = [&] {
    row.push_back(std::move(cell));
    cell = CsvCell{};
  };
  auto end_row = [&] {
    end_cell();
    rows->push_back(std::move(row));
    row.clear();
    row_open = false;
  };
  auto fail = [&](int at, const char* message) {
    errors->push_back({{file, at}, message});
    return false;
  };

  while (pos < content.size()) {
    // A row opens only when a character follows, so a newline at the end of the content adds no
    // empty row.
    if (!row_open) {
      row_open = true;
      cell.line = line;
    }
    char c = content[pos];
    if (c == '"' && trim_blanks(cell.text).empty()) {
      // A quoted cell: up to the quote that is not doubled. Blanks around
      // the quotes are allowed and dropped.
      const int opened = line;
      cell.text.clear();
      ++pos;
      while (true) {
        if (pos >= content.size()) return fail(opened, "a quoted cell is not closed");
        char q = content[pos++];
        // A doubled quote stands for one: "say ""hi""" gives say "hi".
        if (q == '"') {
          if (pos < content.size() && content[pos] == '"') {
            cell.text += '"';
            ++pos;
            continue;
          }
          break;
        }
        // Line breaks within quotes belong to the cell but still count, so later errors name the
        // right line.
        if (q == '\n') ++line;
        cell.text += q;
      }
      while (pos < content.size() && (content[pos] == ' ' || content[pos] == '\t')) ++pos;
      if (pos < content.size()) {
        char next = content[pos];
        bool ends = next == ',' || next == '\n' || (next == '\r' && pos + 1 < content.size() && content[pos + 1] == '\n');
        if (!ends) return fail(line, "text after the closing quote of a cell");
      }
      continue;
    }
    if (c == ',') {
      end_cell();
      cell.line = line;
      ++pos;
      continue;
    }
    // Only the CR of a CR LF pair is dropped; a lone one is kept as cell text.
    if (c == '\r' && pos + 1 < content.size() && content[pos + 1] == '\n') {
      ++pos;
      continue;
    }
    if (c == '\n') {
      end_row();
      ++line;
      ++pos;
      continue;
    }
    if (c == '"') return fail(line, "a quote inside a cell that does not start with one (quote the whole cell)");
    cell.text += c;
    ++pos;
  }
  // The last row may lack its newline.
  if (row_open) end_row();
  return true;
}

bool read_csv_source(std::string_view content, const std::string& file, const CsvQuizOptions& options, Quiz* quiz,
                     std::vector<SourceError>* errors) {
  // `errors` may already hold entries from the caller, so success is judged by whether the count
  // has grown.
  const size_t errors_before = errors->size();
  *quiz = Quiz{};
  quiz->title_place = {"--title", 0};
  quiz->file_name_place = {"--file", 0};
  quiz->end_place = {file, 0};
  convert_text(trim_blanks(options.title), quiz->title_place, &quiz->title, errors);
  quiz->file_name = options.file_name;
  quiz->intro = options.intro;

  std::vector<std::vector<CsvCell>> rows;
  if (!parse_csv(content, file, &rows, errors)) return false;
  for (const std::vector<CsvCell>& row : rows) {
    bool blank = true;
    for (const CsvCell& cell : row) blank = blank && trim_blanks(cell.text).empty();
    if (blank) continue;  // empty lines and rows of empty cells

    Item item;
    item.place = {file, row.front().line};
    for (size_t i = 0; i < row.size(); ++i) {
      const SourcePlace place{file, row[i].line};
      std::string_view text = trim_blanks(row[i].text);
      if (text.find_first_of("\r\n") != std::string_view::npos) {
        errors->push_back({place, "a cell holds a line break"});
        // Goes on with the next cell, so that one run reports the errors of many cells.
        continue;
      }
      std::string cp437;
      if (!convert_text(text, place, &cp437, errors)) continue;
      // The column decides the use: the first two cells are the names, and the rest are clues.
      if (i == 0) {
        item.name1 = cp437;
      } else if (i == 1) {
        item.name2 = cp437;
      } else if (!cp437.empty()) {  // empty clue cells are skipped
        item.clues.push_back(cp437);
        item.clue_places.push_back(place);
      }
    }
    quiz->items.push_back(std::move(item));
  }
  if (errors->size() == errors_before) validate_quiz(*quiz, errors);
  return errors->size() == errors_before;
}

}  // namespace quizrules
