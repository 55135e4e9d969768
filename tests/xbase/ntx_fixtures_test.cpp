// Every shared fixture index read and walked exactly in the other engine's
// order, then rebuilt by the kit and compared.
#include <gtest/gtest.h>

#include <algorithm>

#include "order_listing.h"
#include "xbase/file_system.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"
#include "xbase/table_kit.h"
#include "test_support.h"

namespace {

using namespace xbase;
using namespace xbase_test;

// Both names come without their extension. The table's name also finds the order listing and names
// the test, so it must be unique in the list and fit for a test name.
struct Fixture {
  const char* table;
  const char* index;
  bool bulk_built;  // written by one build, with nothing changed after
};

// Only the entries marked true have their sizes, leaves and root compared with a rebuild; for the
// others just the order and the soundness of the rebuilt index are tested.
const Fixture kFixtures[] = {
    {"GW", "GW", false},         {"QUIZA1", "QUIZA3", true},     {"QUIZA4", "QUIZA5", true},
    {"QUIZB1", "QUIZB3", false}, {"QUIZB4", "QUIZB5", true},     {"GWSTUDY", "GWSTUDY", false},
    {"EMPTY", "EMPTY", true},    {"NUMKEY", "NUMKEY", true},     {"WIDEKEY", "WIDEKEY", true},
    {"REPLACED", "REPLACED", false}, {"FREELIST", "FREELIST", false}, {"DELREIDX", "DELREIDX", true},
};

// The entries of each leaf page of an index, leaves in file order.
std::vector<std::vector<std::pair<uint32_t, std::string>>> leaf_contents(const NtxIndex& index) {
  std::vector<std::vector<std::pair<uint32_t, std::string>>> out;
  // Starts one page in, since the header takes the first page. Branch pages are passed over, and
  // so is a page that cannot be read, which then shows as a difference between the two lists.
  for (uint64_t at = kNtxPageSize; at < index.file_end(); at += kNtxPageSize) {
    NtxPage page;
    if (!index.read_page(static_cast<uint32_t>(at), &page).is_ok() || !page.leaf()) continue;
    out.emplace_back();
    for (const auto& item : page.items) out.back().emplace_back(item.record, item.key);
  }
  return out;
}

std::string name_of(const ::testing::TestParamInfo<Fixture>& info) { return info.param.table; }

// Each test gets its own copies of the table and the index in a scratch directory, so a test that
// writes leaves the shared fixtures as they are.
class FixtureIndex : public ::testing::TestWithParam<Fixture> {
 protected:
  FixtureIndex() : kit(reporter) {
    listing = read_order_listing(std::string(GetParam().table) + ".order.txt");
    table_path = dir.copy_fixture(std::string(GetParam().table) + ".DBF");
    index_path = dir.copy_fixture(std::string(GetParam().index) + ".NTX");
  }
  // Record numbers of a walk of the selected table.
  std::vector<uint32_t> walk(bool filtered) {
    // Moves the kit's current record to the end of the table, so a caller must position it again
    // before using it.
    std::vector<uint32_t> out;
    if (filtered) kit.table_top(); else kit.table_top_unfiltered();
    while (!kit.table_eof()) {
      out.push_back(static_cast<uint32_t>(kit.table_record_number()));
      if (filtered) kit.table_skip(1); else kit.table_skip_unfiltered(1);
    }
    return out;
  }
  // The expected record numbers in listed order, with the deleted ones left out on request.
  std::vector<uint32_t> listed(bool live_only) const {
    std::vector<uint32_t> out;
    for (const auto& e : listing.entries)
      if (!live_only || !e.deleted) out.push_back(e.record);
    return out;
  }
  // Members are built in this order and destroyed in reverse. The reporter must stand before the
  // kit, which receives it on construction and is destroyed before it.
  ScratchDir dir;
  RecordingReporter reporter;
  TableKit kit;
  OrderListing listing;
  std::string table_path, index_path;
};

TEST_P(FixtureIndex, WalksInTheListedOrder) {
  ASSERT_GT(kit.table_open(table_path), 0) << reporter.text();
  ASSERT_GT(kit.index_open(index_path), 0) << reporter.text();
  EXPECT_EQ(walk(false), listed(false));
  // The filter names the records to hide: with record_is_deleted set, the walk must give just the
  // live entries.
  kit.table_set_filter(record_is_deleted);
  EXPECT_EQ(walk(true), listed(true));
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

TEST_P(FixtureIndex, BackwardWalkIsTheReverse) {
  kit.table_open(table_path);
  kit.index_open(index_path);
  std::vector<uint32_t> back;
  kit.table_go(kit.table_record_count());  // any record; then to the end
  // The record reached by number may stand anywhere in index order, so one step more than there
  // are entries is sure to pass the end.
  kit.table_skip_unfiltered(static_cast<int>(listing.entries.size()) + 1);
  ASSERT_TRUE(kit.table_eof());
  // The first step back from the end must land on the last entry, so as many steps as there are
  // entries cover the whole index.
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    kit.table_skip_unfiltered(-1);
    back.push_back(static_cast<uint32_t>(kit.table_record_number()));
  }
  std::vector<uint32_t> want = listed(false);
  std::reverse(want.begin(), want.end());
  EXPECT_EQ(back, want);
}

// Opens the table and the index without the kit, so the stored keys and header fields are compared
// directly with the listing.
TEST_P(FixtureIndex, StoredKeysAndStructureAreSound) {
  PosixFileSystem disk;
  std::unique_ptr<DbfTable> table;
  ASSERT_TRUE(DbfTable::open(disk, table_path, false, &table).is_ok());
  std::unique_ptr<NtxIndex> index;
  ASSERT_TRUE(NtxIndex::open(disk, index_path, false, table->fields(), &index).is_ok());
  EXPECT_EQ(index->header().expression, listing.expression);
  EXPECT_EQ(index->header().key_size, listing.key_size);
  EXPECT_EQ(index->header().max_items, listing.max_items);
  std::vector<std::string> keys;
  NtxCursor c;
  // Steps through the tree by cursor until it is on no entry, collecting keys in tree order; an
  // empty index gives an empty list.
  for (index->first(&c); c.on_entry(); index->next(&c)) keys.push_back(c.key());
  std::vector<std::string> want;
  for (const auto& e : listing.entries) want.push_back(e.key);
  EXPECT_EQ(keys, want);

  IndexCheck check = check_index(*table, *index);
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(check.faults.empty()) << check.faults.front();
  EXPECT_EQ(check.keys, listing.keys);
  EXPECT_EQ(check.depth, listing.depth);
  EXPECT_EQ(check.tree_pages, listing.pages);
}

// Going to a record by number must place the index on that record's own entry. Were it placed on
// the first entry with the same key, the next step would lead to the wrong neighbour wherever keys
// repeat.
TEST_P(FixtureIndex, EveryRecordGoThenSkipContinuesFromItsOwnEntry) {
  kit.table_open(table_path);
  kit.index_open(index_path);
  const auto order = listed(false);
  for (size_t i = 0; i < order.size(); ++i) {
    kit.table_go(static_cast<int32_t>(order[i]));
    kit.table_skip_unfiltered(1);
    if (i + 1 < order.size())
      ASSERT_EQ(static_cast<uint32_t>(kit.table_record_number()), order[i + 1]) << "after record " << order[i];
    else
      ASSERT_TRUE(kit.table_eof());
  }
}

TEST_P(FixtureIndex, SeekOfEveryListedKeyFindsItsFirstEntry) {
  kit.table_open(table_path);
  kit.index_open(index_path);
  std::string previous;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    const auto& e = listing.entries[i];
    // Equal keys stand side by side in the listing, so comparing with the one before is enough to
    // seek each key once. The test on i keeps an empty first key from being taken for a repeat of
    // the initial empty string.
    if (i > 0 && e.key == previous) continue;
    previous = e.key;
    // A numeric index takes the text as the number it spells.
    int result = kit.table_seek_text(e.value.empty() ? e.key : e.value);
    EXPECT_EQ(result, kSeekFound) << e.key;
    EXPECT_EQ(static_cast<uint32_t>(kit.table_record_number()), e.record) << e.key;
  }
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

TEST_P(FixtureIndex, RebuildGivesTheSameOrderAndShape) {
  PosixFileSystem disk;
  // Wraps the real disk and keeps count of writes, which allows the check below that the build
  // writes its file in one go.
  FaultyFileSystem counting(disk);
  KitOptions o;
  o.file_system = &counting;
  TableKit k(reporter, o);
  k.table_open(table_path);
  std::string rebuilt = dir.file("REBUILT.NTX");
  ASSERT_GT(k.index_create(rebuilt, listing.expression), 0) << reporter.text();
  // A build takes equal keys in record order.
  std::vector<OrderEntry> want = listing.entries;
  // The listing may hold equal keys in another order where the index was changed after its build,
  // so the expected order is worked out anew by key and then by record number.
  std::stable_sort(want.begin(), want.end(), [](const OrderEntry& a, const OrderEntry& b) {
    return a.key != b.key ? a.key < b.key : a.record < b.record;
  });
  std::vector<uint32_t> got;
  for (k.table_top_unfiltered(); !k.table_eof(); k.table_skip_unfiltered(1))
    got.push_back(static_cast<uint32_t>(k.table_record_number()));
  std::vector<uint32_t> want_records;
  for (const auto& e : want) want_records.push_back(e.record);
  EXPECT_EQ(got, want_records);

  std::string bytes = read_file(rebuilt);
  const size_t pages = bytes.size() / kNtxPageSize;
  EXPECT_EQ(bytes.size() % kNtxPageSize, 0u);
  // At least the header and one tree page, even for an empty table.
  EXPECT_GE(pages, 2u);
  // The build writes under the name with ".new" added, while the finished index is read under its
  // own name.
  EXPECT_EQ(counting.writes_to("REBUILT.NTX.new"), 1) << "the whole file written at once";
  std::unique_ptr<DbfTable> table;
  ASSERT_TRUE(DbfTable::open(disk, table_path, false, &table).is_ok());
  std::unique_ptr<NtxIndex> index;
  ASSERT_TRUE(NtxIndex::open(disk, rebuilt, false, table->fields(), &index).is_ok());
  // An index changed after its build can have its entries spread differently over the pages, so
  // the page-by-page comparison holds only for the bulk-built ones.
  if (GetParam().bulk_built) {
    // The other engine may place branch pages among the leaves, and leaves
    // leftovers in unused slots, but its leaves hold the same entries.
    EXPECT_EQ(bytes.size(), read_file(index_path).size());
    std::unique_ptr<NtxIndex> theirs;
    ASSERT_TRUE(NtxIndex::open(disk, index_path, false, table->fields(), &theirs).is_ok());
    EXPECT_EQ(leaf_contents(*index), leaf_contents(*theirs));
    EXPECT_EQ(index->header().root, theirs->header().root) << "the root is the last page";
  }
  // Runs for each fixture, so the rebuilt tree is checked also where there is nothing to compare
  // it with.
  IndexCheck check = check_index(*table, *index);
  EXPECT_TRUE(check.faults.empty()) << check.faults.front();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureIndex, ::testing::ValuesIn(kFixtures), name_of);

}  // namespace
