/*
 * Makes flash cards from two sources: a quiz in memory, or the text of a printed study sheet read
 * back line by line. Both end in card, which joins the escaped clues and the answer into one line.
 * The sheet reader gathers clues from an item's numbered line on and writes the card when it meets
 * the answer line.
 */
#include "workshop/study_cards.h"

#include <vector>

#include "platform/text/cp437.h"
#include "quizrules/cp437_text.h"
#include "quizrules/quiz_limits.h"
#include "quizrules/quiz_rules.h"

namespace workshop {
namespace {

// A tab divides front from back and a line feed ends a card, so inside a text both become blanks.
std::string card_text(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '\t' || c == '\r' || c == '\n')
      out += ' ';
    else
      out += c;
  }
  return out;
}

std::string card(const std::vector<std::string>& clues, std::string_view answer) {
  std::string front;
  for (size_t i = 0; i < clues.size(); ++i) {
    if (i > 0) front += "<br>";
    front += card_text(clues[i]);
  }
  return front + "\t" + card_text(answer) + "\n";
}

bool valid_utf8(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t used = 0;
    if (!text::decode_utf8(text.substr(at), used) || used == 0) return false;
    at += used;
  }
  return true;
}

std::string trimmed(std::string_view text) { return std::string(quizrules::trim_blanks(text)); }

// " NNNN.) ": a blank, four columns of a number right-aligned, ".) ".
bool starts_item(std::string_view line) {
  if (line.size() < 8 || line[0] != ' ' || line.substr(5, 3) != ".) ") return false;
  // Once a digit has been seen a blank is refused: "  12" passes, while "1 2 " and four blanks do
  // not.
  bool digit = false;
  for (size_t i = 1; i < 5; ++i) {
    if (line[i] >= '0' && line[i] <= '9')
      digit = true;
    else if (line[i] != ' ' || digit)
      return false;
  }
  return digit;
}

}  // namespace

std::string quiz_cards(const quizrules::Quiz& quiz) {
  std::string out;
  for (const quizrules::Item& item : quiz.items) {
    std::vector<std::string> clues;
    for (size_t c = 0; c < item.clues.size() && c < static_cast<size_t>(quizrules::kMaxClues); ++c)
      clues.push_back(quizrules::to_utf8(item.clues[c]));
    out += card(clues, quizrules::to_utf8(quizrules::build_answer(item.name1, item.name2)));
  }
  return out;
}

std::string study_sheet_cards(std::string_view sheet, int* items) {
  // Judged over the whole sheet, so one sequence that is not UTF-8 has all its lines read as code
  // page 437.
  const bool utf8 = valid_utf8(sheet);
  const std::string_view text = sheet;
  std::string out;
  *items = 0;
  // These last from line to line: an item that runs over a page end goes on collecting clues after
  // the new heading, since only the answer line clears in_item.
  std::vector<std::string> clues;
  bool in_item = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view raw(text.data() + pos, end - pos);
    pos = end + 1;
    while (!raw.empty() && raw.front() == '\f') raw.remove_prefix(1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Printed bytes are code page 437, line by line (a line feed is no glyph).
    const std::string converted = utf8 ? std::string(raw) : quizrules::to_utf8(raw);
    const std::string_view line = converted;
    // The answer line also begins with eight blanks, so it is tested before the clue lines.
    if (starts_item(line)) {
      clues = {trimmed(line.substr(8))};
      in_item = true;
    } else if (line.substr(0, 11) == "        -> ") {
      // An item without clue lines has its answer line alone.
      if (!in_item) clues.clear();
      out += card(clues, trimmed(line.substr(11)));
      ++*items;
      in_item = false;
    } else if (in_item && line.substr(0, 8) == "        " && !trimmed(line).empty()) {
      clues.push_back(trimmed(line.substr(8)));
    }
    if (end == text.size()) break;
  }
  return out;
}

}  // namespace workshop
