// The limits a quiz must keep before anything is written, shared by the
// text and CSV sources so that both give the same messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quizrules/quiz.h"

namespace quizrules {

// Appends one error per broken limit, each with the place it came from.
void validate_quiz(const Quiz& quiz, std::vector<SourceError>* errors);

// Converts one UTF-8 text of a source to code page 437; on failure appends
// an error at `place` and returns false.
bool convert_text(std::string_view utf8, const SourcePlace& place, std::string* out, std::vector<SourceError>* errors);

// The same for a text from a spreadsheet or the workshop's form: each
// character code page 437 lacks becomes its nearest form there, a warning
// at `place` in `changes` ("’ became '"); one that has none is an error,
// and `out` holds the text with '?' in its stead.
bool convert_text_mapped(std::string_view utf8, const SourcePlace& place, std::string* out,
                         std::vector<SourceError>* errors, std::vector<SourceError>* changes);

// The answer the game builds: NAME1, a blank and NAME2, without the
// trailing blanks of the whole.
std::string build_answer(std::string_view name1, std::string_view name2);

// Two items whose answers a player cannot tell apart: equal (the help list
// shows them once), or equal once letters a to z are taken in either case
// (a typed answer is right for both).
struct AnswerClash {
  size_t first;
  size_t second;
  bool exact;
};
std::vector<AnswerClash> find_answer_clashes(const std::vector<std::string>& answers);

// What is allowed but probably not meant: answers that clash, an
// introduction longer than the game's window shows.
void find_quiz_warnings(const Quiz& quiz, std::vector<SourceError>* warnings);

// The text without blanks or tabs at either end.
std::string_view trim_blanks(std::string_view text);

}  // namespace quizrules
