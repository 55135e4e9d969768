/*
 * Turns pasted cells, uploaded files and quiz source text into one JSON answer holding a quiz
 * form, errors, notes and a short account of what was read. An upload is sorted by its bytes and
 * its name: the text form goes on to import_text_source, while CSV and spreadsheet files join
 * pasted cells in sheet_answer. Both ends cut the items at kMaxItems and pass their message lists
 * through bounded. Nothing is kept between calls, and errors travel beside whatever could be read
 * instead of replacing it.
 */
#include "workshop/sheet_import.h"

#include <algorithm>

#include "quizrules/csv_source.h"
#include "quizrules/quiz_limits.h"
#include "quizrules/quiz_rules.h"
#include "quizrules/sheet_files.h"
#include "quizrules/text_source.h"

namespace workshop {
namespace {

// Only `text` is folded, so `suffix` must be given in lower case: "A.QUIZ" ends with ".quiz", but
// no name ends with ".QUIZ".
bool ends_with_no_case(const std::string& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = text[text.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// A source of the text form: its first line that is neither blank nor a
// comment names the title or the file.
bool looks_like_text_source(std::string_view bytes) {
  for (std::string_view line : quizrules::split_source_lines(bytes)) {
    const std::string_view t = quizrules::trim_blanks(line);
    if (t.empty() || t.front() == '#') continue;
    // Six characters hold the longer of the two heads, "title:"; a shorter line simply gives a
    // shorter head.
    std::string head(t.substr(0, 6));
    for (char& c : head)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return head.rfind("title:", 0) == 0 || head.rfind("file:", 0) == 0;
  }
  return false;
}

// Anything but a semicolon or a tab is called a comma.
std::string separator_name(char c) { return c == ';' ? "semicolon" : c == '\t' ? "tab" : "comma"; }

// Where a message of the reader belongs in the form: the item whose row
// holds its line, or the items as a whole.
std::string field_of_line(const quizrules::SpreadsheetItems& sheet, int line) {
  // The size stands for "no item found", as no index can reach it.
  size_t found = sheet.items.size();
  for (size_t i = 0; i < sheet.items.size(); ++i)
    if (sheet.items[i].line <= line) found = i;
  return found < sheet.items.size() ? "item." + std::to_string(found + 1) : "items";
}

// A line of 0 means the message has no place, and then no prefix is made.
std::string place_words(const quizrules::SourcePlace& place) {
  return place.line > 0 ? "line " + std::to_string(place.line) + ": " : "";
}

// `errors` is taken by value because the message about too many items is added to it here.
Json sheet_answer(const quizrules::SpreadsheetItems& sheet, std::vector<quizrules::SourceError> errors,
                  const std::string& kind) {
  Json form = {{"title", ""}, {"file_name", ""}, {"intro", ""}};
  Json items = Json::array();
  // The answer stays as large as a quiz can be.
  const size_t kept = std::min(sheet.items.size(), static_cast<size_t>(quizrules::kMaxItems));
  if (kept < sheet.items.size())
    errors.push_back({{"", 0}, "the rows make " + std::to_string(sheet.items.size()) + " items; a quiz holds at most " +
                                   std::to_string(quizrules::kMaxItems) + ", and the first " + std::to_string(kept) +
                                   " were taken"});
  for (size_t i = 0; i < kept; ++i) {
    const quizrules::SpreadsheetItem& item = sheet.items[i];
    items.push_back({{"name1", item.name1}, {"name2", item.name2}, {"clues", item.clues}});
  }
  form["items"] = items;
  Json notes = Json::array();
  // A note that begins with "the first row" belongs to the items as a whole, whatever line it
  // carries.
  for (const quizrules::SourceError& n : sheet.notes)
    notes.push_back({{"field", n.message.rfind("the first row", 0) == 0 ? "items" : field_of_line(sheet, n.place.line)},
                     {"kind", "warning"},
                     {"message", place_words(n.place) + n.message}});
  Json messages = Json::array();
  for (const quizrules::SourceError& e : errors) messages.push_back(place_words(e.place) + e.message);
  // This count is of all items the rows made, before the cut to `kept`.
  Json read = {{"kind", kind}, {"header", sheet.header}, {"items", sheet.items.size()}};
  if (!sheet.encoding.empty()) read["encoding"] = sheet.encoding;
  if (kind == "csv") read["separator"] = separator_name(sheet.separator);
  return {{"quiz", form}, {"errors", bounded(messages)}, {"notes", bounded(notes)}, {"read", read}, {"sheet", true}};
}

}  // namespace

// A list of 100 or fewer comes back unchanged; 130 messages become 101 entries, the last saying
// "and 30 more".
Json bounded(const Json& messages) {
  if (!messages.is_array() || messages.size() <= kMaxListed) return messages;
  Json out = Json::array();
  for (size_t i = 0; i < kMaxListed; ++i) out.push_back(messages[i]);
  const std::string more = "and " + std::to_string(messages.size() - kMaxListed) + " more";
  if (messages[0].is_object()) {
    // Notes and findings are objects, so the closing entry copies the first one left out and keeps
    // its other fields; only the message is replaced. Plain strings need no such shape.
    Json last = messages[kMaxListed];
    last["message"] = more;
    out.push_back(last);
  } else {
    out.push_back(more);
  }
  return out;
}

Json import_text_source(std::string_view text) {
  quizrules::Quiz quiz;
  std::vector<quizrules::SourceError> errors;
  quizrules::read_text_source(text, "", &quiz, &errors);
  // The cut comes before the form is made, so the count under "read" is of the items kept.
  if (quiz.items.size() > static_cast<size_t>(quizrules::kMaxItems)) quiz.items.resize(quizrules::kMaxItems);
  Json messages = Json::array();
  for (const quizrules::SourceError& e : errors) messages.push_back(place_words(e.place) + e.message);
  return {{"quiz", quiz_to_form(quiz)}, {"errors", bounded(messages)}, {"notes", Json::array()},
          {"read", {{"kind", "quiz"}, {"items", quiz.items.size()}}}, {"sheet", false}};
}

// Pasted cells are rewritten as CSV first, so that they go through the same reader and get the
// same notes as a CSV file.
Json import_pasted(std::string_view pasted) {
  quizrules::SpreadsheetItems sheet;
  std::vector<quizrules::SourceError> errors;
  quizrules::read_csv_items(pasted_cells_to_csv(pasted), "", &sheet, &errors, ',');
  sheet.encoding.clear();  // typed or pasted text, never bytes
  return sheet_answer(sheet, errors, "paste");
}

Json import_file(std::string_view bytes, const std::string& name) {
  // The bytes are asked first: a spreadsheet file is read as one even when its name ends in
  // ".quiz".
  const bool zip = quizrules::sheet_file_kind(bytes) != quizrules::SheetFileKind::kNone;
  if (!zip && (ends_with_no_case(name, ".quiz") || looks_like_text_source(bytes))) {
    std::string encoding;
    // The text reader gets decoded text; the encoding found is not part of this answer.
    return import_text_source(quizrules::decode_sheet_text(bytes, &encoding));
  }
  // Bytes that are neither kind of spreadsheet file are answered as "csv".
  const quizrules::SheetFileKind kind = quizrules::sheet_file_kind(bytes);
  quizrules::SpreadsheetItems sheet;
  std::vector<quizrules::SourceError> errors;
  quizrules::read_sheet_items(bytes, "", &sheet, &errors);
  return sheet_answer(sheet, errors,
                      kind == quizrules::SheetFileKind::kXlsx ? "xlsx"
                      : kind == quizrules::SheetFileKind::kOds ? "ods"
                                                               : "csv");
}

}  // namespace workshop
