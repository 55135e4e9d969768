// A few kill -9 trials of the real binary in the normal suite; the long
// run (make test-long) does a hundred and more.
#include <gtest/gtest.h>

#include <string>

#include "stress/kill_trials.h"

namespace stress {
namespace {

TEST(KillTrials, AFewKillsLeaveTheDataFolderSound) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers make the real binary too slow for this";
#endif
  const KillReport r = run_kill_trials(std::string(GRIDWIT_BINARY_DIR) + "/gridwit", 3, 20240601);
  EXPECT_EQ(r.faults, std::vector<std::string>{});
  EXPECT_EQ(r.trials, 3);
  RecordProperty("killed", r.killed);
  RecordProperty("study_index_behind", r.study_index_behind);
}

}  // namespace
}  // namespace stress
