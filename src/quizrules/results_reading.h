// The class results of a data folder read back: the live records of
// GWRESULT.DBF and GWBLOCKS.DBF, texts in code page 437 as stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/file_system.h"
#include "xbase/reporter.h"
#include "quizrules/results_tables.h"

namespace quizrules {

struct ResultRow {
  int32_t game = 0;
  std::string date;  // YYYYMMDD
  std::string time;  // HH:MM:SS
  std::string quiz;
  std::string title;
  std::string player;
  int player_number = 1;
  int players = 1;
  int score = 0;
  int won = 0;
  int missed = 0;
  int revealed = 0;
  int bonus = 0;
  bool finished = false;
  std::string place;
};

struct BlockRow {
  int32_t game = 0;
  std::string quiz;
  std::string player;
  int player_number = 1;
  int block = 0;
  int32_t record = 0;
  std::string answer;
  BlockOutcome outcome = BlockOutcome::kNotPlayed;
  int clues = 0;
  int points = 0;
};

struct ResultsData {
  std::vector<ResultRow> results;  // in the order the games ended
  std::vector<BlockRow> blocks;
};

// Reads both tables of the folder (a prefix ending in '/', or empty) under
// its shared lock; a missing table reads as empty. False, with the kit's
// failures told to `reporter`, when a table cannot be read.
bool read_results(const std::string& folder, xbase::FileSystem& fs, xbase::Reporter& reporter, ResultsData* out);

}  // namespace quizrules
