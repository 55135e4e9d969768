// The version of a quiz: a digest of what its files and its catalogue record
// hold as a quiz (title, file name, introduction, items with their clue
// lines). A form keeps the version it was loaded at, so a publish can tell
// whether the quiz changed meanwhile. The shuffle's order and the high
// score, which every game changes, are not part of it.
#pragma once

#include <string>

#include "quizrules/quiz.h"

namespace quizrules {

// 16 lower-case hex digits.
std::string quiz_version(const Quiz& quiz);

}  // namespace quizrules
