#include "web/server/machine_room.h"

#include <gtest/gtest.h>

namespace web {
namespace {

TEST(MachineRoomTest, TheGamesTheMemoryAndTheProcessesHold) {
  struct Case {
    uint64_t memory;
    uint64_t tasks;
    int games;
  };
  const Case cases[] = {
      {384ull << 20, 80, 64},          // the service's MemoryMax and TasksMax
      {384ull << 20, 0, 64},           // memory alone
      {0, 80, 64},                     // processes alone
      {64ull << 30, 0, 1000},          // a big machine: at most 1000
      {64ull << 30, 300, 284},         // a user's process limit
      {0, 0, 1000},                    // no limit known
      {1ull << 20, 4, 1},              // never none
  };
  for (const Case& c : cases) EXPECT_EQ(games_for(c.memory, c.tasks), c.games) << c.memory << " " << c.tasks;
  const int here = default_games();
  EXPECT_GE(here, 1);
  EXPECT_LE(here, kMostDefaultGames);
}

}  // namespace
}  // namespace web
