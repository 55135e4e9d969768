/*
 * Draws a quiz's latest scores as bars in an SVG string and writes the same scores out as a
 * sentence. Both functions take their figures from shown_scores(), so picture and text cover the
 * same games, and the SVG carries the sentence as its desc. Coordinates are viewBox units with y
 * growing downwards, so a bar's top is the base line less its height.
 */
#include "workshop/results_chart.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "quizrules/cp437_text.h"

namespace workshop {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 120;
constexpr int kTop = 8;
constexpr int kBottom = 20;  // room for the axis labels
constexpr int kLeft = 34;

// Quotes are escaped too, so the result fits an attribute value as well as element text. Going
// byte by byte leaves UTF-8 intact, since the bytes of its longer characters are all above 127.
std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<int> shown_scores(const quizrules::QuizSummary& quiz) {
  const std::vector<int>& all = quiz.scores;
  // With 75 scores and a limit of 60, first is 15 and the earliest 15 are left out. The size is
  // compared before subtracting because size_t cannot go below zero.
  const size_t first = all.size() > kChartBars ? all.size() - kChartBars : 0;
  return std::vector<int>(all.begin() + static_cast<long>(first), all.end());
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::string scores_chart_text(const quizrules::QuizSummary& quiz) {
  const std::vector<int> scores = shown_scores(quiz);
  // Must come before minmax_element(), whose iterators cannot be read for an empty range.
  if (scores.empty()) return "No scores.";
  std::string text = std::to_string(scores.size()) + (scores.size() == 1 ? " score" : " scores");
  if (scores.size() < quiz.scores.size()) text += " (the last " + std::to_string(scores.size()) + ")";
  text += " in the order played: ";
  for (size_t i = 0; i < scores.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(scores[i]);
  const auto [low, high] = std::minmax_element(scores.begin(), scores.end());
  return text + ". Lowest " + std::to_string(*low) + ", highest " + std::to_string(*high) + ".";
}

std::string scores_chart_svg(const quizrules::QuizSummary& quiz, const std::string& id) {
  const std::vector<int> scores = shown_scores(quiz);
  // At least 1, because bar heights are divided by it: scores that are all 0 give bars of no
  // height.
  const int top = std::max(1, scores.empty() ? 1 : *std::max_element(scores.begin(), scores.end()));
  // The margins leave 320 - 34 - 4 = 282 by 120 - 8 - 20 = 92 units.
  const int plot_width = kWidth - kLeft - 4, plot_height = kHeight - kTop - kBottom;
  const std::string title_id = "chart-title-" + id, text_id = "chart-text-" + id;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
                    std::to_string(kHeight) + "\" role=\"img\" aria-labelledby=\"" + title_id + " " + text_id +
                    "\" class=\"chart\">";
  svg += "<title id=\"" + title_id + "\">Scores of " + xml_escaped(quizrules::to_utf8(quiz.title.empty() ? quiz.quiz : quiz.title)) +
         "</title>";
  svg += "<desc id=\"" + text_id + "\">" + xml_escaped(scores_chart_text(quiz)) + "</desc>";
  // The axis: 0 and the highest score.
  const int base = kTop + plot_height;
  svg += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(base) + "\" x2=\"" +
         std::to_string(kWidth - 4) + "\" y2=\"" + std::to_string(base) + "\" stroke=\"#333\"/>";
  svg += "<text x=\"" + std::to_string(kLeft - 4) + "\" y=\"" + std::to_string(base) +
         "\" text-anchor=\"end\" font-size=\"10\">0</text>";
  svg += "<text x=\"" + std::to_string(kLeft - 4) + "\" y=\"" + std::to_string(kTop + 8) +
         "\" text-anchor=\"end\" font-size=\"10\">" + std::to_string(top) + "</text>";
  if (!scores.empty()) {
    const double slot = static_cast<double>(plot_width) / static_cast<double>(scores.size());
    // A bar fills three quarters of its slot and is centred in it; 60 scores give slots of 4.7 and
    // bars of about 3.5.
    const double bar = std::max(1.0, slot * 0.75);
    for (size_t i = 0; i < scores.size(); ++i) {
      // A negative score gets no height, but its title keeps the figure. With top 300, a score of
      // 150 is 92 * 150 / 300 = 46 high and starts at y = 100 - 46 = 54.
      const double h = static_cast<double>(plot_height) * std::max(0, scores[i]) / top;
      svg += "<rect x=\"" + number(kLeft + slot * static_cast<double>(i) + (slot - bar) / 2) + "\" y=\"" +
             number(base - h) + "\" width=\"" + number(bar) + "\" height=\"" + number(h) +
             "\" fill=\"#0000aa\"><title>" + std::to_string(scores[i]) + "</title></rect>";
    }
  }
  svg += "<text x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kHeight - 4) +
         "\" font-size=\"10\">first</text>";
  svg += "<text x=\"" + std::to_string(kWidth - 4) + "\" y=\"" + std::to_string(kHeight - 4) +
         "\" text-anchor=\"end\" font-size=\"10\">last</text>";
  return svg + "</svg>";
}

}  // namespace workshop
