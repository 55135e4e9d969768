// Kill -9 at random moments of the program's writes, at length: 120 trials
// of the real binary. Label "long"; it runs when GRIDWIT_LONG_TESTS is set
// (make test-long) and is skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "stress/kill_trials.h"

namespace stress {
namespace {

TEST(KillTrialsAtLength, AHundredAndTwentyKillsLeaveTheDataFolderSound) {
  if (std::getenv("GRIDWIT_LONG_TESTS") == nullptr) GTEST_SKIP() << "set GRIDWIT_LONG_TESTS=1 to run";
  const KillReport r = run_kill_trials(std::string(GRIDWIT_BINARY_DIR) + "/gridwit", 120, 7);
  EXPECT_EQ(r.faults, std::vector<std::string>{});
  EXPECT_EQ(r.trials, 120);
  std::printf(
      "kill trials: %d, %d killed before the end (%d in the shuffle, %d in the study appends, %d in the write-back); "
      "study index behind after %d; %ld write calls a run\n",
      r.trials, r.killed, r.in_shuffle, r.in_appends, r.in_write_back, r.study_index_behind, r.calls_in_a_run);
}

}  // namespace
}  // namespace stress
