// The class results as text for people (the quiz tool's summaries) and as
// CSV for spreadsheets. Both are UTF-8; the tables' code page 437 texts are
// converted here.
#pragma once

#include <string>
#include <vector>

#include "quizrules/results_summary.h"

namespace quizrules {

// Per quiz, per player (each game over time) and the items by miss rate.
std::string results_text(const ResultsData& data);

// One line per player of a game, with a heading line.
std::string results_csv(const ResultsData& data);
// One line per item, the most missed first, with a heading line.
std::string items_csv(const std::vector<ItemMisses>& items);

// A CSV cell: a text that a spreadsheet would take for a formula (one that
// begins with = + - @, a tab or a carriage return) gets an apostrophe in
// front; one with a comma, a quote or a line end is quoted.
std::string csv_cell(const std::string& utf8);

// "12.5": one decimal.
std::string one_decimal(double value);

}  // namespace quizrules
