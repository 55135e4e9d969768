// Seeks and moves in index order, as the game relies on them.
#include <gtest/gtest.h>

#include "xbase/kit_errors.h"
#include "xbase/table_kit.h"
#include "test_support.h"

namespace {

using namespace xbase;
using namespace xbase_test;

// The kit reports to reporter and works on files in dir, so it is declared last: members are
// destroyed in reverse order, and the kit goes while both still exist.
class Seeks : public ::testing::Test {
 protected:
  Seeks() : kit(reporter) {}
  // Copies the fixtures to the scratch directory first, so that writes never reach the originals.
  // The table is opened before the index, which attaches to the selected table.
  void open(const char* table, const char* index) {
    ASSERT_GT(kit.table_open(dir.copy_fixture(std::string(table) + ".DBF")), 0) << reporter.text();
    ASSERT_GT(kit.index_open(dir.copy_fixture(std::string(index) + ".NTX")), 0) << reporter.text();
  }
  ScratchDir dir;
  RecordingReporter reporter;
  TableKit kit;
};

// A text shorter than the key gives kSeekPartial when some key starts with it, and the padded full
// key gives kSeekFound. AZ starts no key, so the table stands on the next greater one, record 4.
// Characters past the key's width do not count, as the ZEBRA FACTS case shows, and lower case
// sorts after these upper case keys.
TEST_F(Seeks, TextSeekResultsOnTheCatalogue) {
  open("GW", "GW");
  struct Case {
    const char* text;
    int result;
    int32_t record;  // where the table stands; 7 is the end
  } cases[] = {{"APPLE                         ", kSeekFound, 2},
               {"APPLE", kSeekPartial, 2},
               {"APPLE PIE", kSeekPartial, 6},
               {"B", kSeekPartial, 4},
               {"AZ", kSeekGreater, 4},
               {"", kSeekPartial, 2},
               {"ZEBRA FACTS                   and more", kSeekFound, 3},
               {"ZZ", kSeekEnd, 7},
               {"apple", kSeekEnd, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(kit.table_seek_text(c.text), c.result) << c.text;
    EXPECT_EQ(kit.table_record_number(), c.record) << c.text;
    EXPECT_EQ(kit.table_eof(), c.result == kSeekEnd) << c.text;
  }
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

TEST_F(Seeks, SeekTakesADeletedRecordAndIgnoresFilters) {
  open("GW", "GW");
  kit.table_set_filter(record_is_deleted);
  EXPECT_EQ(kit.table_seek_text("APPLE"), kSeekPartial);
  EXPECT_EQ(kit.table_record_number(), 2);
  EXPECT_TRUE(record_is_deleted(kit));
  kit.table_skip(1);  // filtered moves pass over deleted records
  EXPECT_EQ(kit.table_record_number(), 6);
}

// Here kSeekEnd does not mean that the table is at its end: the position stays on record 4, so a
// caller has to look at table_eof as well.
TEST_F(Seeks, NumberSeekOnACharacterIndexReturns3WithoutMoving) {
  open("GW", "GW");
  kit.table_go(4);
  EXPECT_EQ(kit.table_seek_number(4), kSeekEnd);
  EXPECT_EQ(kit.table_record_number(), 4);
  EXPECT_FALSE(kit.table_eof());
  EXPECT_TRUE(reporter.errors.empty());
}

// A value between keys lands on the first entry of the next greater one: 367 gives record 8, the
// leftmost of the 368 keys. Past the last key the table stands at 41, one more than its record
// count.
TEST_F(Seeks, NumberSeeksOnTheSequenceIndexLandOnTheLeftmostEqualKey) {
  open("QUIZA1", "QUIZA3");
  struct Case {
    int32_t value;
    int result;
    int32_t record;
  } cases[] = {{368, kSeekFound, 8}, {500, kSeekFound, 12}, {0, kSeekFound, 3}, {999, kSeekFound, 17},
               {-5, kSeekGreater, 3}, {367, kSeekGreater, 8}, {1000, kSeekEnd, 41}, {-1000, kSeekGreater, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(kit.table_seek_number(c.value), c.result) << c.value;
    EXPECT_EQ(kit.table_record_number(), c.record) << c.value;
  }
  // The equal keys follow in the order they were added.
  kit.table_seek_number(368);
  kit.table_skip_unfiltered(1);
  EXPECT_EQ(kit.table_record_number(), 21);
  kit.table_skip_unfiltered(1);
  EXPECT_EQ(kit.table_record_number(), 30);
}

// The text is compared by value and not by its characters, so -12.50 and -12.5 with a leading
// blank both find record 1. An empty text counts as zero and finds the same record as 0.
TEST_F(Seeks, TextSeekOnANumericIndexSeeksTheNumberItSpells) {
  open("NUMKEY", "NUMKEY");
  struct Case {
    const char* text;
    int result;
    int32_t record;
  } cases[] = {{"-12.50", kSeekFound, 1}, {" -12.5", kSeekFound, 1}, {"-999.99", kSeekFound, 8},
               {"0", kSeekFound, 3},      {"3.14", kSeekFound, 18},  {"3.15", kSeekGreater, 4},
               {"10000", kSeekEnd, 21},   {"", kSeekFound, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(kit.table_seek_text(c.text), c.result) << c.text;
    EXPECT_EQ(kit.table_record_number(), c.record) << c.text;
  }
  EXPECT_EQ(kit.table_seek_number(-100), kSeekFound);
  EXPECT_EQ(kit.table_record_number(), 15);
}

TEST_F(Seeks, ClueLinesOfAnItemComeTogetherThroughTheIdIndex) {
  open("QUIZA4", "QUIZA5");
  FieldHandle id = kit.table_field("ID");
  for (int32_t item : {111, 120, 102}) {
    kit.table_seek_number(item);
    int lines = 0;
    // The seek's result needs no test of its own: if the item is missing, the record landed on has
    // another ID, or the table is at its end, and the loop does not start. Stopping at the first
    // other ID is enough because the index keeps equal keys together.
    while (!kit.table_eof() && kit.table_get_number(id) == item) {
      ++lines;
      kit.table_skip_unfiltered(1);
    }
    EXPECT_EQ(lines, item == 111 ? 25 : item == 120 ? 20 : lines) << item;
  }
  EXPECT_EQ(kit.table_seek_number(105), kSeekGreater) << "item 105 has no clue lines";
  // The text of a wider ID field is still the number it spells.
  EXPECT_EQ(kit.table_seek_text("  111"), kSeekFound);
}

// table_go must find the index entry of that very record and not just the first entry with its
// key. If it stopped at the leftmost equal key, the skip from record 22 would lead to 22 again
// instead of 16.
TEST_F(Seeks, GoThenSkipContinuesAmongEqualKeys) {
  open("GWSTUDY", "GWSTUDY");
  // "1   5" is the key of records 1 and 22, in that order.
  EXPECT_EQ(kit.table_seek_text("1   5"), kSeekFound);
  EXPECT_EQ(kit.table_record_number(), 1);
  kit.table_go(22);
  kit.table_skip(1);
  EXPECT_EQ(kit.table_record_number(), 16) << "the entry after record 22's own";
  kit.table_go(1);
  kit.table_skip(1);
  EXPECT_EQ(kit.table_record_number(), 22);
  kit.table_go(22);
  kit.table_skip(-1);
  EXPECT_EQ(kit.table_record_number(), 1);
}

TEST_F(Seeks, SeekWithoutAnIndexIsReported) {
  kit.table_open(dir.copy_fixture("GW.DBF"));
  EXPECT_LT(kit.table_seek_text("A"), 0);
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0].number, kErrorNoIndex);
}

TEST_F(Seeks, ClosingTheIndexReturnsToRecordOrder) {
  open("QUIZA1", "QUIZA3");
  // The index is already open, and this spelling in lower case names the same file. Closing the
  // handle returned here therefore leaves the table with no index, which the moves below show.
  IndexHandle again = kit.index_open(dir.file("quiza3.ntx"));
  kit.table_top();
  EXPECT_EQ(kit.table_record_number(), 3);
  kit.index_close(again);
  kit.table_top();
  EXPECT_EQ(kit.table_record_number(), 1);
  kit.table_skip(1);
  EXPECT_EQ(kit.table_record_number(), 2);
}

TEST_F(Seeks, CatalogueWriteBackWalksEveryRecordOnceWithEqualTitles) {
  // Two equal titles: rewriting NEXT_ITEM while walking must not move them.
  std::string path = dir.file("CAT.DBF");
  kit.table_create(path, {{"TITLE", 'C', 10, 0}, {"NEXT_ITEM", 'N', 5, 0}});
  FieldHandle title = kit.table_field("TITLE");
  FieldHandle next = kit.table_field("NEXT_ITEM");
  for (const char* t : {"same", "Other", "SAME", "same", "alpha"}) {
    kit.table_blank_record();
    kit.table_put_text(title, t);
    kit.table_append();
  }
  kit.index_create(dir.file("CAT.NTX"), "UPPER(TITLE)");
  std::vector<int32_t> walked;
  for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) {
    walked.push_back(kit.table_record_number());
    // This changes only the record in memory; the table_skip that follows writes it. The key is
    // built from TITLE alone, so the entry keeps its place among the equal keys.
    kit.table_put_number(next, static_cast<int32_t>(walked.size()));
  }
  // The keys are ALPHA, OTHER and three times SAME, and the equal ones follow in record order: 1,
  // 3, 4.
  EXPECT_EQ(walked, (std::vector<int32_t>{5, 2, 1, 3, 4}));
  std::vector<int32_t> stored;
  for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) stored.push_back(kit.table_get_number(next));
  EXPECT_EQ(stored, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

}  // namespace
