// A quiz's scores as a small bar chart of our own (SVG), one bar per
// player's game in the order the games ended, with the same figures as
// text for those who do not see it.
#pragma once

#include <string>

#include "quizrules/results_summary.h"

namespace workshop {

// The most recent scores a chart shows.
inline constexpr size_t kChartBars = 60;

// The chart's SVG element: role img, labelled by its title and its text
// alternative. `id` makes its element ids unique on the page.
std::string scores_chart_svg(const quizrules::QuizSummary& quiz, const std::string& id);

// The text alternative: "3 scores in the order played: 300, 100, 200.
// Lowest 100, highest 300."
std::string scores_chart_text(const quizrules::QuizSummary& quiz);

}  // namespace workshop
