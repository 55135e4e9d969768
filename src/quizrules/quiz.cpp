/*
 * Formats source places and errors for messages, and tests file names.
 */
#include "quizrules/quiz.h"

#include "quizrules/quiz_limits.h"

namespace quizrules {

std::string describe(const SourcePlace& place) {
  // Without a line number the file or option stands alone: "--title", against "capitals.quiz:12".
  if (place.line <= 0) return place.file;
  return place.file + ":" + std::to_string(place.line);
}

std::string describe(const SourceError& error) { return describe(error.place) + ": " + error.message; }

bool is_valid_file_name(std::string_view name) {
  if (name.empty() || name.size() > static_cast<size_t>(kMaxFileName)) return false;
  for (char c : name) {
    // Explicit ASCII ranges keep the answer independent of the locale and refuse dots, slashes and
    // accented letters.
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace quizrules
