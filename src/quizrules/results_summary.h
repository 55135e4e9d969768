// What the teacher reads from the class results: per quiz the games, the
// players and their scores, per player the games over time, and the items
// by miss rate. Names and quiz file names are compared without regard to
// case, as the indexes order them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quizrules/results_reading.h"

namespace quizrules {

struct ResultsFilter {
  std::string quiz;    // a quiz file name; empty for every quiz
  std::string player;  // a player's name (code page 437); empty for everyone
  std::string since;   // YYYYMMDD: games of that day and later; empty for all
};

// The records the filter keeps, the block records of the kept players'
// games with them.
ResultsData filter_results(const ResultsData& data, const ResultsFilter& filter);

struct QuizSummary {
  std::string quiz;
  std::string title;
  int games = 0;    // game numbers
  int players = 0;  // different names
  double average = 0;
  double median = 0;
  int best = 0;
  std::vector<int> scores;  // each player's score, in the order the games ended
};

struct PlayerGame {
  int32_t game = 0;
  std::string date;
  std::string time;
  std::string quiz;
  int score = 0;
  bool finished = false;
};

struct PlayerSummary {
  std::string name;  // as first seen
  double average = 0;
  int best = 0;
  std::vector<PlayerGame> games;  // in the order they ended
};

struct ItemMisses {
  std::string quiz;
  int32_t record = 0;  // in the quiz data table
  std::string answer;
  int missed = 0;  // players who missed it at least once
  int met = 0;     // players who had its clues at least once
};

std::vector<QuizSummary> summarise_quizzes(const ResultsData& data);  // by quiz file name
std::vector<PlayerSummary> summarise_players(const ResultsData& data);  // by name
// The items players had, the most missed first (missed / met, then missed,
// then the quiz and record).
std::vector<ItemMisses> items_by_miss_rate(const ResultsData& data);

// The median of the scores (the mean of the middle two of an even count);
// 0 for none.
double median_of(std::vector<int> scores);

// Case-blind comparison of names and quiz file names (a to z as A to Z).
std::string fold_case(const std::string& text);

// YYYYMMDD as YYYY-MM-DD, and back (false when it is no date).
std::string date_for_people(const std::string& yyyymmdd);
bool date_from_people(const std::string& text, std::string* yyyymmdd);

}  // namespace quizrules
