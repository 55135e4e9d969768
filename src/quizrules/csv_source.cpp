/*
 * Turns the bytes of an exported spreadsheet into a Quiz. read_csv_items settles the encoding and
 * the separator, has parse_csv cut the text into rows of cells, and has items_from_rows make items
 * and notes of them. quiz_from_items then converts the texts to code page 437 and validates the
 * result; read_csv_source runs both halves. Cells carry the line they start on all the way
 * through, so that messages can point into the source. cell_as_text serves the opposite direction,
 * adding the apostrophe that items_from_rows takes off.
 */
#include "quizrules/csv_source.h"

#include <algorithm>
#include <array>
#include <map>

#include "platform/text/cp437.h"
#include "quizrules/quiz_rules.h"

namespace quizrules {
namespace {

// Leading apostrophes are skipped, so a text that already has one before its '=' counts too.
// cell_as_text then makes ''=x of '=x, and reading it back removes exactly one. A text of
// apostrophes alone is no formula.
bool formula_start(std::string_view text) {
  const size_t first = text.find_first_not_of('\'');
  if (first == std::string_view::npos) return false;
  const char c = text[first];
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// Windows-1252's bytes 0x80 .. 0x9F; 0 where it has none.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool valid_utf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t used = 0;
    if (!text::decode_utf8(bytes.substr(pos), used)) return false;
    pos += used;
  }
  return true;
}

// An odd byte at the end is dropped, as the loop needs two bytes for each unit.
std::string from_utf16(std::string_view bytes, bool little_endian) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[i + (little_endian ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(bytes[i + (little_endian ? 1 : 0)]);
    char32_t unit = static_cast<char32_t>(hi << 8 | lo);
    // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
    // = U+1F600. The extra step of `i` keeps the low half from being read again.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const auto lo2 = static_cast<unsigned char>(bytes[i + 2 + (little_endian ? 0 : 1)]);
      const auto hi2 = static_cast<unsigned char>(bytes[i + 2 + (little_endian ? 1 : 0)]);
      const char32_t next = static_cast<char32_t>(hi2 << 8 | lo2);
      if (next >= 0xDC00 && next < 0xE000) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        i += 2;
      }
    }
    // A surrogate left without its partner has no valid UTF-8 form and becomes the replacement
    // character.
    if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
    text::append_utf8(out, unit);
  }
  return out;
}

// Lower case, every run of other characters than letters and digits one blank.
std::string column_key(std::string_view cell) {
  // "Answer  Part-1:" comes out as "answer part 1". Bytes outside ASCII count as breaks, like
  // punctuation.
  std::string out;
  for (char c : cell) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The first cell has to be a known name; the second may also be empty or absent, and later ones
// must be empty or begin with "clue". One other text makes the row an ordinary item.
bool is_header_row(const std::vector<CsvCell>& row) {
  static const char* const kFirst[] = {"answer part 1", "answer 1", "answer", "name1", "name 1",
                                       "first part", "answer first part", "part 1"};
  static const char* const kSecond[] = {"answer part 2", "answer 2", "name2", "name 2",
                                        "second part", "answer second part", "part 2", ""};
  auto among = [](const std::string& key, const auto& names) {
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return key == n; });
  };
  if (row.empty() || !among(column_key(row[0].text), kFirst)) return false;
  if (row.size() > 1 && !among(column_key(row[1].text), kSecond)) return false;
  for (size_t i = 2; i < row.size(); ++i) {
    const std::string key = column_key(row[i].text);
    if (!key.empty() && key.rfind("clue", 0) != 0) return false;
  }
  return true;
}

// The lines of a cell, each trimmed, with the line each starts on.
std::vector<std::pair<std::string, int>> cell_lines(const CsvCell& cell) {
  std::vector<std::pair<std::string, int>> lines;
  std::string current;
  int line = cell.line;
  // Runs one step past the end, where a made-up line feed flushes the last line. An empty cell
  // therefore gives one empty line.
  for (size_t i = 0; i <= cell.text.size(); ++i) {
    const char c = i < cell.text.size() ? cell.text[i] : '\n';
    if (c == '\r' || c == '\n') {
      lines.emplace_back(std::string(trim_blanks(current)), line);
      current.clear();
      // Not counted for the made-up line feed, which is no line of the source.
      if (i < cell.text.size()) ++line;
      // A carriage return and line feed together are one break, so the second is skipped before it
      // can add an empty line.
      if (c == '\r' && i + 1 < cell.text.size() && cell.text[i + 1] == '\n') ++i;
      continue;
    }
    current += c;
  }
  return lines;
}

}  // namespace

// On failure one error is added, and `rows` keeps the rows completed before it. A blank line gives
// a row with one empty cell, so no row is ever without cells and callers may use front().
bool parse_csv(std::string_view content, const std::string& file, std::vector<std::vector<CsvCell>>* rows,
               std::vector<SourceError>* errors, char separator) {
  // Left in place, the mark would be text before the first cell's opening quote, and that quote
  // would be refused.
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
    // Set when a row's first character is met, not when the row before ends, so a final line feed
    // does not add an empty row.
    if (!row_open) {
      row_open = true;
      cell.line = line;
    }
    char c = content[pos];
    if (c == '"' && trim_blanks(cell.text).empty()) {
      // A quoted cell: up to the quote that is not doubled. Blanks around
      // the quotes are allowed and dropped.
      const int opened = line;
      // Drops the blanks that stood before the opening quote.
      cell.text.clear();
      ++pos;
      while (true) {
        // Reports the line of the opening quote; by now `line` may be at the end of the file.
        if (pos >= content.size()) return fail(opened, "a quoted cell is not closed");
        char q = content[pos++];
        if (q == '"') {
          // A doubled quote stands for one: "say ""hi""" is read as say "hi".
          if (pos < content.size() && content[pos] == '"') {
            cell.text += '"';
            ++pos;
            continue;
          }
          break;
        }
        // Line feeds inside quotes belong to the cell but still count, or the places of all later
        // cells would be too low.
        if (q == '\n') ++line;
        cell.text += q;
      }
      while (pos < content.size() && content[pos] != separator && (content[pos] == ' ' || content[pos] == '\t')) ++pos;
      if (pos < content.size()) {
        char next = content[pos];
        bool ends = next == separator || next == '\n' ||
                    (next == '\r' && pos + 1 < content.size() && content[pos + 1] == '\n');
        if (!ends) return fail(line, "text after the closing quote of a cell");
      }
      // The separator or line end is left unread for the next round, which closes the cell in the
      // usual way.
      continue;
    }
    if (c == separator) {
      end_cell();
      // The next cell starts on the line where this one ended, which can be further down than the
      // row's first line.
      cell.line = line;
      ++pos;
      continue;
    }
    // Only a carriage return right before a line feed is dropped; one standing alone stays in the
    // cell's text.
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
  // Closes a last row that has no line feed after it.
  if (row_open) end_row();
  return true;
}

// Marks are checked first, then whether the bytes are valid UTF-8. Windows-1252 comes last because
// it accepts any bytes and so could never be ruled out.
std::string decode_sheet_text(std::string_view bytes, std::string* encoding) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    *encoding = "UTF-8 with a byte-order mark";
    bytes.remove_prefix(3);
    // When the bytes after the mark are not valid UTF-8, control falls through to Windows-1252
    // with the mark already removed.
    if (valid_utf8(bytes)) return std::string(bytes);
  } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    *encoding = "UTF-16";
    // FF FE is the little-endian mark, FE FF the big-endian one.
    return from_utf16(bytes.substr(2), bytes[0] == '\xFF');
  } else if (valid_utf8(bytes)) {
    *encoding = "UTF-8";
    return std::string(bytes);
  }
  *encoding = "Windows-1252";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    char32_t cp = b;
    // Only 0x80 to 0x9F need the table: 0x93 becomes U+201C, and 0x81, which has no entry, U+FFFD.
    // The other bytes equal their code points.
    if (b >= 0x80 && b < 0xA0) cp = kWindows1252High[b - 0x80] ? kWindows1252High[b - 0x80] : 0xFFFD;
    text::append_utf8(out, cp);
  }
  return out;
}

char find_separator(std::string_view utf8) {
  constexpr char kCandidates[] = {',', ';', '\t'};
  // The count of each candidate on each of the first rows, outside quotes.
  std::vector<std::array<int, 3>> counts(1);
  // A doubled quote flips this twice and so changes nothing, and line feeds inside quotes do not
  // start a new row.
  bool quoted = false;
  for (size_t i = 0; i < utf8.size() && counts.size() <= 20; ++i) {
    const char c = utf8[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') {
      counts.emplace_back();
      continue;
    }
    for (size_t k = 0; k < 3; ++k)
      if (c == kCandidates[k]) ++counts.back()[k];
  }
  // The separator is in (nearly) every row; a character of the texts is in
  // some. Between two in as many rows, the one as often in most rows wins.
  char best = ',';
  std::pair<int, int> best_score{0, 0};
  for (size_t k = 0; k < 3; ++k) {
    std::map<int, int> rows_with;
    int present = 0;
    for (const auto& row : counts)
      if (row[k] > 0) {
        ++present;
        ++rows_with[row[k]];
      }
    int even = 0;
    for (const auto& [count, rows] : rows_with) even = std::max(even, rows);
    // Pairs compare by `present` first and `even` second. In two rows with ';' twice in each and
    // ',' once and then three times, both score 2 for presence, but ';' has 2 even rows against 1
    // and wins.
    const std::pair<int, int> score{present, even};
    // Strictly greater, so a full tie keeps the earlier candidate, and a text without any
    // candidate gets the comma.
    if (score > best_score) {
      best = kCandidates[k];
      best_score = score;
    }
  }
  return best;
}

// is_header_row has to accept these names, so that a sheet headed with them has its first row
// skipped on reading.
std::vector<std::string> sheet_column_names() {
  return {"Answer part 1", "Answer part 2", "Clue 1", "Clue 2", "Clue 3", "Clue 4", "Clue 5", "Clue 6"};
}

// Resets only the items; read_csv_items clears the header mark and the notes beforehand.
void items_from_rows(const std::vector<std::vector<CsvCell>>& rows, const std::string& file, SpreadsheetItems* out) {
  out->items.clear();
  bool first = true;
  for (const std::vector<CsvCell>& row : rows) {
    bool blank = true;
    for (const CsvCell& cell : row) blank = blank && trim_blanks(cell.text).empty();
    if (blank) continue;  // empty lines and rows of empty cells
    if (first) {
      // Cleared before the header test, so only the first row with content can be a header. A
      // later row of column names is taken as an item.
      first = false;
      if (is_header_row(row)) {
        out->header = true;
        out->notes.push_back({{file, row.front().line}, "the first row holds column names; it was skipped"});
        continue;
      }
    }
    SpreadsheetItem item;
    item.line = row.front().line;
    for (size_t i = 0; i < row.size(); ++i) {
      std::string text(trim_blanks(row[i].text));
      // A cell that starts as a formula would was written with an
      // apostrophe before it, so spreadsheets show it as text.
      if (!text.empty() && text.front() == '\'' && formula_start(text.substr(1))) text.erase(0, 1);
      const bool broken = text.find_first_of("\r\n") != std::string::npos;
      // The first two columns are the answer's parts, which must be single lines: "Rio", a line
      // break and "Grande" become "Rio Grande". Every further column holds clues.
      if (i < 2) {
        if (broken) {
          std::string joined;
          for (const auto& [part, at] : cell_lines({text, row[i].line}))
            if (!part.empty()) joined += (joined.empty() ? "" : " ") + part;
          text = joined;
          out->notes.push_back({{file, row[i].line}, "a line break in the answer became a blank"});
        }
        (i == 0 ? item.name1 : item.name2) = text;
        continue;
      }
      if (!broken) {
        if (!text.empty()) {  // empty clue cells are skipped
          // `clues` and `clue_lines` must grow together, since quiz_from_items uses one index for
          // both.
          item.clues.push_back(text);
          item.clue_lines.push_back(row[i].line);
        }
        continue;
      }
      int made = 0;
      for (const auto& [part, at] : cell_lines({text, row[i].line})) {
        if (part.empty()) continue;
        item.clues.push_back(part);
        item.clue_lines.push_back(at);
        ++made;
      }
      out->notes.push_back({{file, row[i].line}, "a cell of " + std::to_string(made) + " lines became " +
                                                     std::to_string(made) + " clue lines"});
    }
    out->items.push_back(std::move(item));
  }
}

bool read_csv_items(std::string_view bytes, const std::string& file, SpreadsheetItems* out, std::vector<SourceError>* errors,
                    char separator) {
  *out = SpreadsheetItems{};
  // Decoded before the separator is sought, because find_separator compares single bytes and
  // UTF-16 spreads a character over two or more.
  const std::string text = decode_sheet_text(bytes, &out->encoding);
  // A `separator` of 0 asks for it to be found from the text.
  out->separator = separator != 0 ? separator : find_separator(text);
  std::vector<std::vector<CsvCell>> rows;
  if (!parse_csv(text, file, &rows, errors, out->separator)) return false;
  items_from_rows(rows, file, out);
  return true;
}

bool quiz_from_items(const SpreadsheetItems& sheet, const std::string& file, const CsvQuizOptions& options, Quiz* quiz,
                     std::vector<SourceError>* errors, std::vector<SourceError>* warnings) {
  // Success is judged by the errors added from here on, so those already in the caller's list do
  // not count.
  const size_t errors_before = errors->size();
  *quiz = Quiz{};
  // Title and file name come from options, not from the sheet, so their places name the option,
  // with 0 for the line.
  quiz->title_place = {"--title", 0};
  quiz->file_name_place = {"--file", 0};
  quiz->end_place = {file, 0};
  convert_text_mapped(trim_blanks(options.title), quiz->title_place, &quiz->title, errors, warnings);
  quiz->file_name = options.file_name;
  quiz->intro = options.intro;
  warnings->insert(warnings->end(), sheet.notes.begin(), sheet.notes.end());
  for (const SpreadsheetItem& from : sheet.items) {
    Item item;
    item.place = {file, from.line};
    convert_text_mapped(from.name1, item.place, &item.name1, errors, warnings);
    convert_text_mapped(from.name2, item.place, &item.name2, errors, warnings);
    for (size_t c = 0; c < from.clues.size(); ++c) {
      const SourcePlace place{file, from.clue_lines[c]};
      std::string cp437;
      convert_text_mapped(from.clues[c], place, &cp437, errors, warnings);
      item.clues.push_back(cp437);
      item.clue_places.push_back(place);
    }
    quiz->items.push_back(std::move(item));
  }
  // Validated only when every text converted, so that a failed conversion does not bring further
  // errors in its wake.
  if (errors->size() == errors_before) validate_quiz(*quiz, errors);
  return errors->size() == errors_before;
}

bool read_csv_source(std::string_view content, const std::string& file, const CsvQuizOptions& options, Quiz* quiz,
                     std::vector<SourceError>* errors, std::vector<SourceError>* warnings) {
  std::vector<SourceError> ignored;
  SpreadsheetItems sheet;
  *quiz = Quiz{};
  // `quiz` was emptied just before, so a sheet that cannot be read leaves no earlier content in
  // it.
  if (!read_csv_items(content, file, &sheet, errors)) return false;
  // `warnings` may be null; quiz_from_items needs a real list, so a local one takes them instead.
  return quiz_from_items(sheet, file, options, quiz, errors, warnings ? warnings : &ignored);
}

// The text -5 is written as '-5, while one such as Paris is passed on unchanged.
std::string cell_as_text(const std::string& utf8) { return formula_start(utf8) ? "'" + utf8 : utf8; }

}  // namespace quizrules
