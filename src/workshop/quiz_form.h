// A quiz as the workshop's page edits it (JSON, UTF-8 texts) and as the
// rules hold it (code page 437), with the findings of the quiz tool's own
// checks placed at the field they concern.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quizrules/quiz.h"

namespace workshop {

using Json = nlohmann::json;

// A finding at a field of the form: "title", "file_name", "intro", "items"
// (the quiz as a whole), "item.N" (N from 1), "item.N.clue.M".
struct FormFinding {
  std::string field;
  bool problem = true;  // false: a warning, which does not stop a publish
  std::string message;
};

Json to_json(const std::vector<FormFinding>& findings);

// The form of a quiz: {"title", "file_name", "intro" (paragraphs separated
// by an empty line), "items": [{"name1", "name2", "clues": [...]}]}.
Json quiz_to_form(const quizrules::Quiz& quiz);

// The quiz of a form, checked by the rules `gridwit-quiz add` applies, with
// its warnings. True when nothing stops it being published. Texts are
// trimmed and empty clue lines left out, as the sources are read.
bool quiz_from_form(const Json& form, quizrules::Quiz* quiz, std::vector<FormFinding>* findings);

// Cells pasted from a spreadsheet (tab-separated rows) as CSV text that
// the CSV source reader takes: one row per line, each cell quoted. A cell
// that a spreadsheet quoted (it holds a tab, a quote or a line break) is
// taken back from its quotes.
std::string pasted_cells_to_csv(std::string_view pasted);

}  // namespace workshop
