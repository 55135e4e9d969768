// Indexes changed in place: against an in-memory model over many random
// appends, rewrites and seeks, and the pages each change writes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "order_listing.h"
#include "xbase/file_system.h"
#include "xbase/ntx_check.h"
#include "xbase/number_text.h"
#include "xbase/ntx_index.h"
#include "xbase/table_kit.h"
#include "test_support.h"

namespace {

using namespace xbase;
using namespace xbase_test;

// Entries in index order; a multimap keeps equal keys in insertion order.
using Model = std::multimap<std::string, int32_t>;

// Record numbers in key order, and among equal keys in the order they were put in.
std::vector<int32_t> model_order(const Model& m) {
  std::vector<int32_t> out;
  for (const auto& [key, record] : m) out.push_back(record);
  return out;
}

// Erases the single pair of this key and record; erasing by key alone would drop all records that
// share the key. A failure here marks the test as failed but does not stop the caller.
void model_erase(Model* m, const std::string& key, int32_t record) {
  auto range = m->equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == record) {
      m->erase(it);
      return;
    }
  }
  FAIL() << "model has no entry for record " << record;
}

// Walks the whole index and leaves the kit at the end, so the caller has to position it again
// before relying on the current record.
std::vector<int32_t> kit_order(TableKit& kit) {
  std::vector<int32_t> out;
  for (kit.table_top_unfiltered(); !kit.table_eof(); kit.table_skip_unfiltered(1))
    out.push_back(kit.table_record_number());
  return out;
}

class IndexModel : public ::testing::Test {
 protected:
  IndexModel() : kit(reporter) {}
  // Checks the open index first and then the same file through a second object, so that what the
  // changes left on disk is tested as well as what is held in memory. The result stays in
  // last_check for tests that look at depth and page counts.
  void expect_sound(IndexHandle index, TableHandle table) {
    IndexCheck c = check_index(*kit.table_file(table), *kit.index_file(index));
    EXPECT_TRUE(c.faults.empty()) << c.faults.front();
    last_check = c;
    // The file as the changes left it passes the check that an index opened
    // afresh undergoes before its first walk.
    PosixFileSystem disk;
    std::unique_ptr<NtxIndex> fresh;
    ASSERT_TRUE(
        NtxIndex::open(disk, kit.index_file(index)->path(), false, kit.table_file(table)->fields(), &fresh).is_ok());
    NtxCursor cursor;
    // Asking for the first entry is what sets off the check of the newly opened index, so the
    // status matters here and the cursor does not.
    Status s = fresh->first(&cursor);
    EXPECT_TRUE(s.is_ok()) << (s.details().empty() ? "" : s.details().back());
  }
  ScratchDir dir;
  RecordingReporter reporter;
  TableKit kit;
  IndexCheck last_check;
};

// Each operation is done on both the kit and the model. Three kinds are mixed: draws 0 to 3
// append, 4 to 7 rewrite a record, and 8 and 9 seek.
TEST_F(IndexModel, RandomAppendsRewritesAndSeeksMatchAnOrderedMultimap) {
  // The fixed seed makes a failing step come up again on the next run.
  std::mt19937 random(20240601);
  TableHandle table = kit.table_create(dir.file("MODEL.DBF"), {{"NAME", 'C', 60, 0}, {"N", 'N', 5, 0}});
  FieldHandle name = kit.table_field("NAME");
  // Wide keys: 12 to a page, so a few thousand keys make a deep tree.
  IndexHandle index = kit.index_create(dir.file("MODEL.NTX"), "UPPER(NAME)");
  ASSERT_GT(index, 0) << reporter.text();
  Model model;
  // Record numbers start at 1, so place 0 is a filler.
  std::vector<std::string> key_of(1, "");  // by record number
  // Keys from a small alphabet give many equal keys; a moving range drains
  // parts of the tree (merges, freed pages) and refills them later.
  auto random_key = [&](int low, int high) {
    // Thirteen letters and 41 numbers give 533 keys in each half of the run. The letters are
    // capitals already, so UPPER leaves them alone and the model can hold the text as it is.
    std::string k(1, static_cast<char>('A' + std::uniform_int_distribution<int>(low, high)(random)));
    k += std::to_string(std::uniform_int_distribution<int>(0, 40)(random));
    return k;
  };
  // The index holds keys at the full width of the field, so the model must hold them with the same
  // blanks to sort and compare alike.
  auto padded = [](std::string k) {
    k.resize(60, ' ');
    return k;
  };
  // Counts the steps after which the free list is not empty, not the length of the list.
  int max_free = 0;
  const int kSteps = 6000;
  for (int step = 0; step < kSteps; ++step) {
    // New keys begin with A to M in the first half and N to Z in the second. Rewrites in the
    // second half thus take entries out of the low end of the tree and put them in at the high
    // end.
    int low = step < kSteps / 2 ? 0 : 13, high = step < kSteps / 2 ? 12 : 25;
    int op = std::uniform_int_distribution<int>(0, 9)(random);
    int32_t count = kit.table_record_count();
    // Under 20 records the step always appends, so the later draws from 1 to count have a valid
    // range.
    if (op < 4 || count < 20) {
      std::string k = random_key(low, high);
      kit.table_blank_record();
      kit.table_put_text(name, k);
      kit.table_append();
      key_of.push_back(padded(k));
      // After the append the new record is the current one, and its number must match the place
      // just added to key_of.
      model.emplace(padded(k), kit.table_record_number());
    } else if (op < 8) {
      int32_t r = std::uniform_int_distribution<int32_t>(1, count)(random);
      // Draw 7 writes the old text back unchanged, which must not move the entry among its equals.
      std::string k = op == 7 ? strip_trailing_blanks(key_of[static_cast<size_t>(r)]) : random_key(low, high);
      kit.table_go(r);
      kit.table_put_text(name, k);
      kit.table_write_record(r);
      // A changed key leaves its old place and enters behind all entries with the same new key,
      // which is what the multimap does on emplace.
      if (padded(k) != key_of[static_cast<size_t>(r)]) {
        model_erase(&model, key_of[static_cast<size_t>(r)], r);
        model.emplace(padded(k), r);
        key_of[static_cast<size_t>(r)] = padded(k);
      }
    } else {
      std::string k = random_key(0, 25);
      // A lone letter is shorter than any key made here, so it tests a seek by prefix.
      if (op == 9) k = k.substr(0, 1);
      int result = kit.table_seek_text(k);
      // The text is searched without padding. "B4" sorts before "B4" with blanks, which in turn
      // sorts before "B40", so lower_bound gives the first entry the seek should reach.
      auto it = model.lower_bound(k);
      if (it == model.end()) {
        ASSERT_EQ(result, kSeekEnd) << k;
      } else {
        ASSERT_EQ(kit.table_record_number(), it->second) << k;
        // Stored keys are 60 characters wide and the text is at most three, so even a whole key
        // typed in full counts as a partial match and never as an exact one.
        bool prefix = it->first.compare(0, k.size(), k) == 0;
        ASSERT_EQ(result, prefix ? kSeekPartial : kSeekGreater) << k;
      }
    }
    if (kit.index_file(index)->header().free_page != 0) ++max_free;
    // A full walk and check at each step would be slow, so they run after every thousandth one.
    if (step % 1000 == 999) {
      ASSERT_EQ(kit_order(kit), model_order(model)) << "step " << step;
      expect_sound(index, table);
    }
  }
  ASSERT_TRUE(reporter.errors.empty()) << reporter.text();
  expect_sound(index, table);
  // These limits make sure that the run really built a deep tree and freed and reused pages;
  // without them a change in the mix of steps could leave merges and splits untested.
  EXPECT_GE(last_check.depth, 3);
  EXPECT_GT(last_check.keys, 2000);
  EXPECT_GT(max_free, 0) << "merges freed pages";
  // Tree pages, free pages and the header together must cover the file, so no page is lost to both
  // the tree and the free list.
  EXPECT_GE(last_check.tree_pages + last_check.free_pages + 1,
            static_cast<int>(read_file(dir.file("MODEL.NTX")).size() / kNtxPageSize));
  // Read before the table is closed, as the count is asked of the open index.
  EXPECT_GT(kit.index_file(index)->pages_reused(), 0) << "splits took freed pages back";

  // The file read afresh holds the same tree.
  kit.table_close();
  kit.table_open(dir.file("MODEL.DBF"));
  kit.index_open(dir.file("MODEL.NTX"));
  EXPECT_EQ(kit_order(kit), model_order(model));
}

// Two steps in three append, which makes 2667 records over 31 values, about 86 to a key. Runs of
// equal keys therefore grow long, and removing one record's entry means finding it among many with
// the same key.
TEST_F(IndexModel, NumericKeysWithManyEqualValues) {
  std::mt19937 random(7);
  TableHandle table = kit.table_create(dir.file("SEQ.DBF"), {{"SEQUENCE", 'N', 3, 0}});
  FieldHandle seq = kit.table_field("SEQUENCE");
  IndexHandle index = kit.index_create(dir.file("SEQ.NTX"), "SEQUENCE");
  Model model;
  std::vector<int32_t> value_of(1, 0);
  auto key = [](int32_t v) { return numeric_key(v, 3, 0); };
  for (int step = 0; step < 4000; ++step) {
    int32_t v = std::uniform_int_distribution<int32_t>(0, 30)(random);
    if (step % 3 != 2 || kit.table_record_count() == 0) {
      kit.table_blank_record();
      kit.table_put_number(seq, v);
      kit.table_append();
      value_of.push_back(v);
      model.emplace(key(v), kit.table_record_number());
    } else {
      int32_t r = std::uniform_int_distribution<int32_t>(1, kit.table_record_count())(random);
      kit.table_go(r);
      kit.table_put_number(seq, v);
      // No explicit write is made, so this also tests that moving away brings the index up to
      // date.
      kit.table_skip(1);  // the move writes the record back
      if (v != value_of[static_cast<size_t>(r)]) {
        model_erase(&model, key(value_of[static_cast<size_t>(r)]), r);
        model.emplace(key(v), r);
        value_of[static_cast<size_t>(r)] = v;
      }
    }
  }
  EXPECT_EQ(kit_order(kit), model_order(model));
  // Goes one past the values in use on both sides. The key of -1 sorts below "000", so the seek
  // stops at the first entry as greater; 31 gives "031", past the last key, and ends the table.
  for (int32_t v = -1; v <= 31; ++v) {
    int result = kit.table_seek_number(v);
    auto it = model.lower_bound(key(v));
    if (it == model.end()) {
      EXPECT_EQ(result, kSeekEnd);
      continue;
    }
    EXPECT_EQ(kit.table_record_number(), it->second) << v;
    // The number becomes a key of full width, so a match is exact here, unlike the prefix matches
    // of a text seek.
    EXPECT_EQ(result, it->first == key(v) ? kSeekFound : kSeekGreater) << v;
  }
  expect_sound(index, table);
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

// The kit writes through a file system that logs each write, so a test can clear the log, make one
// change and count the pages it cost.
class PageWrites : public ::testing::Test {
 protected:
  // The options hold the address of counting, and counting is built on disk. Members are built in
  // the order of their declaration, so disk, counting and reporter must stay ahead of kit.
  PageWrites() : counting(disk), kit(reporter, options()) {}
  KitOptions options() {
    KitOptions o;
    o.file_system = &counting;
    return o;
  }
  // Index page writes of the log since it was last cleared (each page once
  // when distinct).
  int ntx_writes(bool distinct = true) {
    std::set<uint64_t> pages;
    int n = 0;
    for (const auto& w : counting.write_log()) {
      // Only paths that end in ".NTX" count; writes to the table or to a file with a further
      // extension are passed over.
      if (w.path.size() < 4 || w.path.compare(w.path.size() - 4, 4, ".NTX") != 0) continue;
      ++n;
      EXPECT_EQ(w.size, kNtxPageSize);
      // With distinct set, a second write to the same offset is a failure. Without it repeats are
      // allowed, and n counts each of them.
      EXPECT_TRUE(pages.insert(w.offset).second || !distinct) << "page " << w.offset << " written twice";
    }
    return n;
  }
  ScratchDir dir;
  PosixFileSystem disk;
  FaultyFileSystem counting;
  RecordingReporter reporter;
  TableKit kit;
};

TEST_F(PageWrites, AnAppendWritesOnlyTheLeafItChanges) {
  kit.table_open(dir.copy_fixture("QUIZB1.DBF"));
  kit.index_open(dir.copy_fixture("QUIZB3.NTX"));
  FieldHandle seq = kit.table_field("SEQUENCE");
  FieldHandle id = kit.table_field("ID");
  // Cleared after the files are opened and the fields looked up, so the log holds only what the
  // append writes.
  counting.clear_log();
  kit.table_blank_record();
  kit.table_put_number(id, 5001);
  kit.table_put_number(seq, 500);
  kit.table_append();
  // A single page write means that neither the header nor a branch page was touched.
  EXPECT_EQ(ntx_writes(), 1);
  EXPECT_EQ(counting.writes_to(".DBF"), 2) << "the record, then the header";
}

TEST_F(PageWrites, ARewriteThatKeepsItsKeyLeavesTheIndexAlone) {
  kit.table_open(dir.copy_fixture("GW.DBF"));
  kit.index_open(dir.copy_fixture("GW.NTX"));
  FieldHandle next = kit.table_field("NEXT_ITEM");
  FieldHandle title = kit.table_field("TITLE");
  counting.clear_log();
  // The step to the next record writes the changed one back, so the loop rewrites each record it
  // visits without an explicit write.
  for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) kit.table_put_number(next, 3);
  kit.table_go(4);
  kit.table_put_text(title, "banana");  // UPPER() gives the same key
  kit.table_write_record(4);
  EXPECT_EQ(ntx_writes(), 0);
  // The loop's rewrites and the one of record 4 come to seven together.
  EXPECT_EQ(counting.writes_to(".DBF"), 7);
}

TEST_F(PageWrites, ASplitWritesBothHalvesTheNewRootAndTheHeader) {
  kit.table_open(dir.copy_fixture("GWSTUDY.DBF"));
  IndexHandle index = kit.index_open(dir.copy_fixture("GWSTUDY.NTX"));
  FieldHandle player = kit.table_field("PLAYER");
  FieldHandle record = kit.table_field("RECORD");
  // The player is the same each time and the record number rises, so the new keys are all
  // different and come in rising order.
  auto append = [&](int32_t r) {
    kit.table_blank_record();
    kit.table_put_number(player, 2);
    kit.table_put_number(record, r);
    kit.table_append();
  };
  // Adds 36 keys, from 100 to 135, which brings the 30 of the fixture to 66.
  for (int32_t r = 100; r < 136; ++r) append(r);  // 66 keys: the root leaf is full
  counting.clear_log();
  append(136);
  // The old leaf, the new leaf, the new root and the header, each written once.
  EXPECT_EQ(ntx_writes(), 4);
  const NtxIndex* ntx = kit.index_file(index);
  // The header is at page 0, the old leaf at 1 and the new leaf at 2, so the new root lands at
  // page 3.
  EXPECT_EQ(ntx->header().root, 3u * kNtxPageSize) << "the new root after the new leaf";
  IndexCheck c = check_index(*kit.table_file(kit.table_selected()), *ntx);
  EXPECT_TRUE(c.faults.empty()) << c.faults.front();
  EXPECT_EQ(c.depth, 2);
}

TEST_F(PageWrites, AKeyChangeMovesTheRecordBehindEqualKeys) {
  kit.table_open(dir.copy_fixture("REPLACED.DBF"));
  IndexHandle index = kit.index_open(dir.copy_fixture("REPLACED.NTX"));
  FieldHandle seq = kit.table_field("SEQUENCE");
  // Puts the kit on the first entry with the key; the loop below then collects the run of equal
  // keys in index order.
  kit.table_seek_number(67);  // records 81, then 6
  std::vector<int32_t> before;
  for (; !kit.table_eof() && kit.table_get_number(seq) == 67; kit.table_skip(1))
    before.push_back(kit.table_record_number());
  ASSERT_EQ(before, (std::vector<int32_t>{81, 6}));
  kit.table_go(2);
  kit.table_put_number(seq, 67);
  counting.clear_log();
  kit.table_write_record(2);
  // Taking the entry out and putting it in may touch the same page twice, so repeats are allowed
  // and the total is bounded instead.
  EXPECT_LE(ntx_writes(false), 6) << "the entry out, then in";
  std::vector<int32_t> after;
  for (kit.table_seek_number(67); !kit.table_eof() && kit.table_get_number(seq) == 67; kit.table_skip(1))
    after.push_back(kit.table_record_number());
  // Record 2 comes last although its number is the lowest: after a change, equal keys stand in the
  // order they entered the index, not in record order as after a build.
  EXPECT_EQ(after, (std::vector<int32_t>{81, 6, 2}));
  IndexCheck c = check_index(*kit.table_file(kit.table_selected()), *kit.index_file(index));
  EXPECT_TRUE(c.faults.empty()) << c.faults.front();
}

TEST_F(PageWrites, TheFreePageOfTheFixtureIsTakenFirst) {
  kit.table_open(dir.copy_fixture("FREELIST.DBF"));
  IndexHandle index = kit.index_open(dir.copy_fixture("FREELIST.NTX"));
  FieldHandle seq = kit.table_field("SEQUENCE");
  // Taken before the first append, as the measure for the check that the split did not lengthen
  // the file.
  uint64_t size = read_file(dir.file("FREELIST.NTX")).size();
  const NtxIndex* ntx = kit.index_file(index);
  // The limit of 80 ends the loop if no split ever takes a free page; the check after it then
  // fails instead of the test running on.
  for (int i = 0; i < 80 && ntx->pages_reused() == 0; ++i) {  // low keys until a leaf splits
    kit.table_blank_record();
    kit.table_put_number(seq, 1);
    kit.table_append();
  }
  EXPECT_EQ(ntx->pages_reused(), 1);
  // One page reused and none left shows that the free list held just that page.
  EXPECT_EQ(ntx->header().free_page, 0u);
  EXPECT_EQ(read_file(dir.file("FREELIST.NTX")).size(), size) << "no page added";
  IndexCheck c = check_index(*kit.table_file(kit.table_selected()), *ntx);
  EXPECT_TRUE(c.faults.empty()) << c.faults.front();
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

TEST_F(PageWrites, AnAppendKeepsEveryIndexOfTheTableUpToDate) {
  kit.table_open(dir.copy_fixture("QUIZA1.DBF"));
  IndexHandle by_seq = kit.index_open(dir.copy_fixture("QUIZA3.NTX"));
  // Created after the other index was opened, which makes it the one that orders the walk at the
  // end, while both must follow each change.
  IndexHandle by_name = kit.index_create(dir.file("QUIZA9.NTX"), "UPPER(NAME1)+NAME2");
  FieldHandle seq = kit.table_field("SEQUENCE");
  FieldHandle name = kit.table_field("NAME1");
  kit.table_blank_record();
  kit.table_put_number(seq, 1);
  kit.table_put_text(name, "Aaa");
  kit.table_append();
  kit.table_go(5);
  kit.table_put_number(seq, 998);
  kit.table_put_text(name, "zzz");
  // Leaving record 5 writes it back, with the new number for one index and the new name for the
  // other. Without this move the checks below would run before the change is stored.
  kit.table_go(1);
  for (IndexHandle h : {by_seq, by_name}) {
    IndexCheck c = check_index(*kit.table_file(kit.table_selected()), *kit.index_file(h));
    EXPECT_TRUE(c.faults.empty()) << c.faults.front();
  }
  // With two indexes open, the first record shows which one gives the order.
  kit.table_top();
  EXPECT_EQ(kit.table_record_number(), 41) << "the name index controls";
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

}  // namespace
