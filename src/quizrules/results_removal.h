// Taking class results away: a player who leaves, a quiz, the games before
// a day, or all. The tables are written anew without those records (never
// only marked deleted, so that nothing of a removed pupil stays in them).
#pragma once

#include <string>

#include "xbase/file_system.h"

namespace quizrules {

struct ResultsRemoval {
  bool all = false;
  std::string quiz;    // a quiz file name: its records
  std::string player;  // a name (code page 437): that player's records
  std::string before;  // YYYYMMDD: the records of the days before it
};

struct RemovalCount {
  int results = 0;  // GWRESULT records taken away
  int blocks = 0;   // GWBLOCKS records taken away
};

// The records of GWRESULT.DBF that match every part of the removal given
// (all of them with `all`), and the GWBLOCKS.DBF records of those players'
// games, are taken away under the folder's exclusive lock: each table is
// written beside its name without them, synced and renamed over it, and
// its indexes are built again. A table that loses nothing is left as it
// is. False with `error` when a table cannot be read or written (the old
// table then stays).
bool remove_results(const std::string& folder, xbase::FileSystem& fs, const ResultsRemoval& removal,
                    RemovalCount* count, std::string* error);

// The first day kept by "keep the last `days` days" (today is one of
// them), as YYYYMMDD.
std::string first_day_kept(int days);

// Turns the results of the folder on or off (GWRESULT.OFF); false when the
// file cannot be made or removed.
bool set_results_off(const std::string& folder, xbase::FileSystem& fs, bool off);

}  // namespace quizrules
