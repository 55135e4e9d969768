/*
 * Converts source text to code page 437 and judges the quiz made of it: errors for what breaks a
 * limit, warnings for what players would see or type differently than expected. Findings are
 * appended with their places to lists the caller owns, so one pass can report many of them. Texts
 * hold one byte per character, which lets their sizes be compared directly with the limits.
 */
#include "quizrules/quiz_rules.h"

#include <map>

#include "quizrules/cp437_mapping.h"
#include "quizrules/cp437_text.h"
#include "quizrules/intro_text.h"
#include "quizrules/quiz_limits.h"
#include "xbase/table_kit.h"

namespace quizrules {
namespace {

void add(std::vector<SourceError>* errors, const SourcePlace& place, std::string message) {
  errors->push_back({place, std::move(message)});
}

std::string quoted(const std::string& cp437) { return "\"" + to_utf8(cp437) + "\""; }

void validate_name(const std::string& name, const char* which, const SourcePlace& place,
                   std::vector<SourceError>* errors) {
  if (name.size() > static_cast<size_t>(kMaxName))
    add(errors, place,
        std::string(which) + " " + quoted(name) + " is longer than " + std::to_string(kMaxName) + " characters (" +
            std::to_string(name.size()) + ")");
}

// Only a to z change. Accented letters of code page 437 lie above 127 and keep their case, so
// answers that differ in the case of such a letter do not clash.
std::string ascii_upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

// The last strip removes the joining blank when the second part is empty: "Paris" and "" give
// "Paris".
std::string build_answer(std::string_view name1, std::string_view name2) {
  std::string answer = xbase::strip_trailing_blanks(name1);
  answer += ' ';
  answer += xbase::strip_trailing_blanks(name2);
  return xbase::strip_trailing_blanks(answer);
}

// Pairs each repeated answer with the first one that equals it when case is ignored. "Rome",
// "ROME", "Rome" give the pairs 0 and 1, not exact, and 0 and 2, exact.
std::vector<AnswerClash> find_answer_clashes(const std::vector<std::string>& answers) {
  std::vector<AnswerClash> clashes;
  std::map<std::string, size_t> first_of;
  for (size_t i = 0; i < answers.size(); ++i) {
    auto [it, fresh] = first_of.emplace(ascii_upper(answers[i]), i);
    if (!fresh) clashes.push_back({it->second, i, answers[it->second] == answers[i]});
  }
  return clashes;
}

void find_quiz_warnings(const Quiz& quiz, std::vector<SourceError>* warnings) {
  std::vector<std::string> answers;
  // One answer per item in the same order, so the positions in a clash index both answers and
  // quiz.items.
  for (const Item& item : quiz.items) answers.push_back(build_answer(item.name1, item.name2));
  for (const AnswerClash& c : find_answer_clashes(answers)) {
    const SourcePlace& first = quiz.items[c.first].place;
    std::string message = c.exact ? "the answer " + quoted(answers[c.second]) + " appears twice (line " +
                                        std::to_string(first.line) + " too): the help list shows it once"
                                  : "the answer " + quoted(answers[c.second]) + " differs from " +
                                        quoted(answers[c.first]) + " (line " + std::to_string(first.line) +
                                        ") only in case: a typed answer is right for both";
    warnings->push_back({quiz.items[c.second].place, message});
  }
  // The test runs on the bytes of the file to be written, so what separates the paragraphs takes
  // up window rows too.
  if (!quiz.intro.empty() && !intro_fits_window(intro_file_bytes(quiz.intro)))
    warnings->push_back({quiz.end_place, "the introduction is longer than the 8 lines of 50 characters that the game "
                                         "shows; the rest is not shown"});
}

// The result is a view into the caller's text and must not outlive it. Text of nothing but blanks
// and tabs gives an empty view.
std::string_view trim_blanks(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool convert_text(std::string_view utf8, const SourcePlace& place, std::string* out, std::vector<SourceError>* errors) {
  std::string message;
  if (to_cp437(utf8, out, &message)) return true;
  add(errors, place, message);
  return false;
}

// Unlike convert_text, this accepts replacements and reports each one in changes. The output is
// trimmed and the changes are added even when the conversion fails, so the return value decides
// whether the text is complete.
bool convert_text_mapped(std::string_view utf8, const SourcePlace& place, std::string* out,
                         std::vector<SourceError>* errors, std::vector<SourceError>* changes) {
  std::vector<Cp437Change> mapped;
  std::string message;
  const bool whole = to_cp437_mapped(utf8, out, &mapped, &message);
  *out = std::string(trim_blanks(*out));  // a space mapped to a blank at either end
  for (const Cp437Change& c : mapped) add(changes, place, describe(c));
  if (!whole) add(errors, place, message);
  return whole;
}

void validate_quiz(const Quiz& quiz, std::vector<SourceError>* errors) {
  if (quiz.title.empty()) {
    add(errors, quiz.title_place, "the title is empty");
  } else if (quiz.title.size() > static_cast<size_t>(kMaxTitle)) {
    add(errors, quiz.title_place,
        "the title is longer than " + std::to_string(kMaxTitle) + " characters (" + std::to_string(quiz.title.size()) +
            ")");
  }
  if (!is_valid_file_name(quiz.file_name))
    add(errors, quiz.file_name_place,
        "the file name " + quoted(quiz.file_name) + " must be 1 to 8 letters, digits or _");

  for (size_t i = 0; i < quiz.items.size(); ++i) {
    const Item& item = quiz.items[i];
    // Testing for equality reports the excess once, at item 10000 where i is 9999; later items are
    // still checked for faults of their own.
    if (i == static_cast<size_t>(kMaxItems))
      add(errors, item.place, "a quiz holds at most " + std::to_string(kMaxItems) + " items; this is item " +
                                  std::to_string(i + 1));
    // One filled part is enough for an answer.
    if (item.name1.empty() && item.name2.empty()) add(errors, item.place, "the item has no answer");
    validate_name(item.name1, "the first answer part", item.place, errors);
    validate_name(item.name2, "the second answer part", item.place, errors);
    if (item.clues.empty()) add(errors, item.place, "the item has no clue lines");
    for (size_t c = 0; c < item.clues.size(); ++c) {
      // The list of places may be shorter than the list of clues; the item's own place then stands
      // in, which avoids reading past the end.
      const SourcePlace& place = c < item.clue_places.size() ? item.clue_places[c] : item.place;
      // Reported once, at the 21st line, where c is 20.
      if (c == static_cast<size_t>(kMaxClues))
        add(errors, place, "the item has more than " + std::to_string(kMaxClues) + " clue lines");
      if (item.clues[c].size() > static_cast<size_t>(kMaxClue))
        add(errors, place,
            "the clue line is longer than " + std::to_string(kMaxClue) + " characters (" +
                std::to_string(item.clues[c].size()) + ")");
    }
  }
  // Too few items is a fault of no single line, so it is placed at the source as a whole.
  if (quiz.items.size() < static_cast<size_t>(kMinItems))
    add(errors, quiz.end_place,
        "a quiz needs at least " + std::to_string(kMinItems) + " items; this one has " +
            std::to_string(quiz.items.size()));
}

}  // namespace quizrules
