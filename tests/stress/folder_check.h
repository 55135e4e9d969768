// The promise after a failed or interrupted write: every table of the data
// folder and the study table opens, and every index there passes the kit's
// full check against its table.
#pragma once

#include <string>
#include <vector>

#include "harness/game_harness.h"

namespace stress {

// The tables and indexes of a folder made by write_folder-style tests: the
// catalogue, every quiz of it, and GWSTUDY in the work folder. An index
// file may be missing (the game builds it again); a table named in the
// catalogue may not.
std::vector<std::string> folder_faults(const harness::DataDir& dir);
// The same, split: the data folder (catalogue and quizzes), and the study
// table with its index in the work folder.
std::vector<std::string> data_folder_faults(const harness::DataDir& dir);
std::vector<std::string> study_table_faults(const harness::DataDir& dir);

// One table with its index: faults, each starting with the file's name.
// Neither file there is no fault; an index without its table is.
std::vector<std::string> pair_faults(const std::string& table, const std::string& index);

}  // namespace stress
