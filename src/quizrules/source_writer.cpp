#include "quizrules/source_writer.h"

#include <cctype>
#include <string_view>

#include "quizrules/cp437_text.h"
#include "quizrules/csv_source.h"

namespace quizrules {
namespace {

bool starts_with_keyword(std::string_view text) {
  for (std::string_view word : {"title:", "file:", "intro:", "item:"}) {
    if (text.size() < word.size()) continue;
    bool same = true;
    for (size_t i = 0; i < word.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == word[i];
    if (same) return true;
  }
  return false;
}

// A body line (clue or paragraph) as it must stand in the file: keywords
// count only at the very start of a line, so one blank in front keeps a
// line that begins like a keyword from being read as one; the reader trims
// it away again.
std::string body_line(const std::string& cp437) {
  std::string utf8 = to_utf8(cp437);
  return starts_with_keyword(utf8) ? " " + utf8 : utf8;
}

bool starts_comment(const std::string& text) { return !text.empty() && text.front() == '#'; }

// A paragraph in lines of at most kWrapWidth characters where it can be
// broken: at a single blank (reading joins lines with one blank) and not
// before a '#' (that line would read as a comment).
constexpr size_t kWrapWidth = 72;

std::vector<std::string> wrap_paragraph(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (text.size() - start > kWrapWidth) {
    size_t cut = std::string::npos;
    for (size_t i = start + 1; i + 1 < text.size() && i - start <= kWrapWidth; ++i)
      if (text[i] == ' ' && text[i - 1] != ' ' && text[i + 1] != ' ' && text[i + 1] != '#') cut = i;
    if (cut == std::string::npos) break;
    lines.push_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string csv_text_cell(const std::string& utf8) {
  // Quoted too: the separators the reader looks for.
  if (utf8.find_first_of(",;\t\"\r\n") == std::string::npos && (utf8.empty() || (utf8.front() != ' ' && utf8.back() != ' ')))
    return utf8;
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string csv_cell(const std::string& cp437) { return csv_text_cell(cell_as_text(to_utf8(cp437))); }

}  // namespace

bool write_text_source(const Quiz& quiz, std::string* out, std::vector<std::string>* problems) {
  const size_t problems_before = problems->size();
  std::string text;
  text += "title: " + to_utf8(quiz.title) + "\n";
  text += "file: " + to_utf8(quiz.file_name) + "\n";
  if (!quiz.intro.empty()) {
    text += "\nintro:\n";
    for (size_t i = 0; i < quiz.intro.size(); ++i) {
      if (i > 0) text += "\n";
      if (starts_comment(quiz.intro[i]))
        problems->push_back("paragraph " + std::to_string(i + 1) + " of the introduction starts with '#'");
      for (const std::string& line : wrap_paragraph(quiz.intro[i])) text += body_line(line) + "\n";
    }
  }
  for (size_t i = 0; i < quiz.items.size(); ++i) {
    const Item& item = quiz.items[i];
    const std::string which = "item " + std::to_string(i + 1);
    if (item.name1.find('|') != std::string::npos || item.name2.find('|') != std::string::npos)
      problems->push_back(which + ": an answer part holds '|'");
    text += "\nitem: " + to_utf8(item.name1);
    if (!item.name2.empty() || item.name1.empty()) text += " | " + to_utf8(item.name2);
    text += "\n";
    for (size_t c = 0; c < item.clues.size(); ++c) {
      if (starts_comment(item.clues[c]))
        problems->push_back(which + ": clue line " + std::to_string(c + 1) + " starts with '#'");
      text += body_line(item.clues[c]) + "\n";
    }
  }
  if (problems->size() != problems_before) return false;
  *out = text;
  return true;
}

std::string write_csv_source(const Quiz& quiz) {
  std::string out = "\xEF\xBB\xBF" + csv_header_row();
  for (const Item& item : quiz.items) {
    out += csv_cell(item.name1) + "," + csv_cell(item.name2);
    for (const std::string& clue : item.clues) out += "," + csv_cell(clue);
    out += "\r\n";
  }
  return out;
}

std::string csv_header_row() {
  std::string out;
  for (const std::string& name : sheet_column_names()) out += (out.empty() ? "" : ",") + name;
  return out + "\r\n";
}

}  // namespace quizrules

