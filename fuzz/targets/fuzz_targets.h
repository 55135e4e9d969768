// The fuzz targets (fuzz/target_list.txt names them; the build declares
// them and lists them in kTargets). Each takes one input and returns how
// many failures the code under test reported for it (the table kit's
// reports, a reader's errors); a broken promise aborts instead. libFuzzer
// calls them through libfuzzer_main.cpp; the test suite replays saved
// inputs through them.
#pragma once

#include "fuzz_target_list.h"

namespace fuzz {

// The fixture tables that index_walk pairs with its index, by byte 0
// modulo their count.
inline constexpr const char* kIndexTables[] = {
    "GW.DBF",      "QUIZA1.DBF",   "QUIZA4.DBF",   "GWSTUDY.DBF",  "EMPTY.DBF",
    "NUMKEY.DBF",  "WIDEKEY.DBF",  "REPLACED.DBF", "FREELIST.DBF", "DELREIDX.DBF",
};

}  // namespace fuzz
