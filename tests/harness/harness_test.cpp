// The harness itself: scripts, screens and the data it builds.
#include <gtest/gtest.h>

#include "harness/game_harness.h"

namespace harness {
namespace {

// At sets the time of the keys after it and adds no entry itself. Enter stays at 0 ms, while PgDn
// and 'y' both get 500, and the text "ab" gives one key per character, so five keys result.
TEST(KeyScript, TextNamedKeysAndTimesInOrder) {
  const Keys k = keys("ab", Enter, At{500}, PgDn, 'y');
  // An assertion that ends the test, because the lines below index the list up to 4.
  ASSERT_EQ(k.list().size(), 5u);
  EXPECT_EQ(k.list()[0].code, 'a');
  EXPECT_EQ(k.list()[1].code, 'b');
  EXPECT_EQ(k.list()[2].code, 13);
  EXPECT_EQ(k.list()[2].at_ms, 0);
  EXPECT_EQ(k.list()[3].code, 0x5100);
  EXPECT_EQ(k.list()[3].at_ms, 500);
  EXPECT_EQ(k.list()[4].code, 'y');
  EXPECT_EQ(k.list()[4].at_ms, 500);
}

TEST(DataDirectory, CatalogueReadsBackWithDeletionMarks) {
  DataDir dir;
  dir.write_catalogue({{"Rome", "ROME", 3, 120, false}, {"Paris", "PARIS", 0, 0, true}});
  const std::vector<CatalogueRecord> records = dir.read_catalogue();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].title, "Rome");
  EXPECT_EQ(records[0].next_item, 3);
  EXPECT_EQ(records[0].high_score, 120);
  EXPECT_FALSE(records[0].deleted);
  EXPECT_TRUE(records[1].deleted);
  // Writing the catalogue has to leave its index file too, not just the records read back above.
  EXPECT_TRUE(dir.exists("GW.NTX"));
}

TEST(WholeProgram, RunsAndLeavesItsLastScreen) {
  DataDir dir;  // no catalogue: the program shows its box and ends
  GameRun run(dir, keys(Enter));
  EXPECT_EQ(run.exit_code(), 0);
  ASSERT_FALSE(run.frames().empty());
  EXPECT_TRUE(run.frame_with("Press Any Key...").contains("GW.DBF"));
}

}  // namespace
}  // namespace harness
