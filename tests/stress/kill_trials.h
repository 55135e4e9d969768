// Kill -9 at random moments of the program's writes: the real binary plays
// the run of kill_script.h on a pseudo-terminal and is killed when it has
// made a chosen number of write calls, drawn at random over the whole run
// (the shuffle and index rebuild, the study table, the write-back). After
// every kill the data folder must be sound (folder_check.h) and the study
// table must open.
#pragma once

#include <string>
#include <vector>

namespace stress {

struct KillReport {
  long calls_in_a_run = 0;  // write calls of a whole run without a kill
  int trials = 0;
  int killed = 0;            // the others ran to their end first
  // Trials after which the study index lacked the record being added, or
  // half of a page split, when the kill came: the game never reads an
  // earlier run's study table (every quiz makes it anew).
  int study_index_behind = 0;
  // Where the kills fell, told by what they left: the SEQUENCE index
  // missing (in the shuffle or its rebuild), the study table part filled
  // (in its appends), the catalogue holding the run's NEXT_ITEM (in or after
  // the write-back).
  int in_shuffle = 0;
  int in_appends = 0;
  int in_write_back = 0;
  std::vector<std::string> faults;  // broken promises, each with its trial
};

// `binary` is the gridwit program; the same seed gives the same kill points.
KillReport run_kill_trials(const std::string& binary, int trials, unsigned seed);

}  // namespace stress
