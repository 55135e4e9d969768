// Damaged tables and indexes, and failing disks: every case gives a report
// and a negative result, never a crash, and a file only read stays as it was.
#include <gtest/gtest.h>

#include <functional>

#include "xbase/failover.h"
#include "xbase/file_system.h"
#include "xbase/kit_errors.h"
#include "xbase/ntx_check.h"
#include "xbase/table_kit.h"
#include "test_support.h"

namespace {

using namespace xbase;
using namespace xbase_test;

using Damage = std::function<void(std::string*)>;

// Stores v low byte first, as these files keep their numbers: 60000 is 0xEA60 and becomes 60 EA.
// Both bytes must already exist in the string, and bits above the sixteenth are lost.
void set_u16(std::string* b, size_t at, unsigned v) {
  (*b)[at] = static_cast<char>(v & 0xFF);
  (*b)[at + 1] = static_cast<char>(v >> 8);
}

void set_u32(std::string* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// The casts to unsigned char matter where char is signed: a byte of 0x80 or more would otherwise
// turn negative and fill the upper bits of the result.
unsigned get_u16(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

uint32_t get_u32(const std::string& b, size_t at) { return get_u16(b, at) | get_u16(b, at + 2) << 16; }

// Reads everything it can through the kit, as the game and the tools do.
void read_session(TableKit& kit, const std::string& table, const std::string& index) {
  // A refused table ends the session here, since nothing below has a table to work on. A refused
  // index does not: the calls that follow still run on the table.
  if (kit.table_open(table) < 0) return;
  if (!index.empty()) kit.index_open(index);
  kit.table_set_filter(record_is_deleted);
  kit.table_top();
  // The cap of 20000 steps keeps a walk that never reaches the end of the table from hanging the
  // test.
  for (int i = 0; i < 20000 && !kit.table_eof(); ++i) kit.table_skip(1);
  kit.table_seek_text("B");
  kit.table_seek_number(500);
  kit.table_go(1);
  kit.table_skip(1);
  kit.table_skip(-1);
  kit.table_top_unfiltered();
  kit.table_close_all();
}

// One way to spoil a sound file. The damage changes the bytes in memory before they are written
// back, and `error` is the number of the first report expected, 0 where the file should be
// accepted.
struct TableCase {
  const char* what;
  Damage damage;
  int error;
};

// The offsets used are the record count at 4, the header length at 8, the record length at 10 and
// the first field at 32. Four fields of 32 bytes end at 32 + 4 * 32 = 160, where the terminator
// stands, so an 'X' there leaves the field list without its end.
TEST(BadTables, AreRefusedWithAReportAndLeftAlone) {
  // GW.DBF: header 162 bytes, 6 records of 49 bytes, the end byte: 457 bytes.
  const TableCase cases[] = {
      {"empty file", [](std::string* b) { b->clear(); }, kErrorNotTable},
      {"shorter than a header", [](std::string* b) { b->resize(20); }, kErrorNotTable},
      {"truncated records", [](std::string* b) { b->resize(162 + 49 * 3); }, kErrorCorruptTable},
      {"count larger than the file", [](std::string* b) { set_u32(b, 4, 100); }, kErrorCorruptTable},
      {"huge count", [](std::string* b) { set_u32(b, 4, 0xFFFFFFFFu); }, kErrorCorruptTable},
      {"fields without terminator", [](std::string* b) { (*b)[160] = 'X'; }, kErrorCorruptTable},
      {"field wider than the record", [](std::string* b) { set_u16(b, 10, 40); }, kErrorCorruptTable},
      {"record length 0", [](std::string* b) { set_u16(b, 10, 0); }, kErrorCorruptTable},
      {"header longer than the file", [](std::string* b) { set_u16(b, 8, 60000); }, kErrorCorruptTable},
      {"header length too small", [](std::string* b) { set_u16(b, 8, 20); }, kErrorCorruptTable},
      {"not a dBASE III version", [](std::string* b) { (*b)[0] = 0x30; }, kErrorUnsupportedTable},
      {"no fields", [](std::string* b) { (*b)[32] = 0x0D; }, kErrorNotTable},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::string path = dir.copy_fixture("GW.DBF");
    std::string bytes = read_file(path);
    c.damage(&bytes);
    write_file(path, bytes);
    RecordingReporter reporter;
    {
      TableKit kit(reporter);
      EXPECT_LT(kit.table_open(path), 0) << c.what;
      // The session tries the same table again. That may add reports, so the checks below look at
      // the first one only.
      read_session(kit, path, "");
    }
    ASSERT_FALSE(reporter.errors.empty()) << c.what;
    EXPECT_EQ(reporter.errors[0].number, c.error) << c.what << "\n" << reporter.text();
    EXPECT_EQ(reporter.errors[0].details[0], path) << c.what;
    // Compared after the kit is destroyed, so a write made on closing would show up as well.
    EXPECT_EQ(read_file(path), bytes) << c.what;
  }
}

TEST(BadTables, OtherEnginesLayoutsAreRead) {
  // The 100 extra bytes would have room for two more records of 49 bytes, yet the count must stay
  // at the 6 given in the header.
  const TableCase cases[] = {
      {"no end byte", [](std::string* b) { b->pop_back(); }, 0},
      {"longer than the count needs", [](std::string* b) { *b += std::string(100, 'x'); }, 0},
      {"memo flag in the version", [](std::string* b) { (*b)[0] = static_cast<char>(0x83); }, 0},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::string path = dir.copy_fixture("GW.DBF");
    std::string bytes = read_file(path);
    c.damage(&bytes);
    write_file(path, bytes);
    RecordingReporter reporter;
    TableKit kit(reporter);
    ASSERT_GT(kit.table_open(path), 0) << c.what << reporter.text();
    EXPECT_EQ(kit.table_record_count(), 6);
    // The last record lies next to the bytes taken off or added at the end, so it is the one to
    // read back.
    kit.table_go(6);
    EXPECT_EQ(strip_trailing_blanks(kit.table_get_text(kit.table_field("TITLE"))), "Apple Pie");
    EXPECT_TRUE(reporter.errors.empty()) << c.what;
  }
}

// Like TableCase, with a table and an index named without extension. The table stays intact, so a
// report can only come from the index.
struct IndexCase {
  const char* what;
  const char* table;
  const char* index;
  Damage damage;
  int error;
  bool opens;  // the header is sound; the damage is met in the tree
};

// QUIZB5.NTX: key size 5, max items 66, slots from byte 136, 13 bytes each,
// root at 79872 with one key. GW.NTX: one leaf root at 1024, max items 24.
constexpr size_t kB5Root = 79872;

// Header offsets used here: signature 0, root 4, free page 8, item size 12, key size 14, max items
// 18, key expression 22. A page starts with its entry count, then one offset for each possible
// entry and one more: for 66 entries 2 + 2 * 67 = 136, the first slot. A slot is a child page (4
// bytes), a record number (4) and the key, so 13 bytes for a key of 5. In GW.NTX the slots start
// at 2 + 2 * 25 = 52, and 1024 + 52 + 4 is the first entry's record number.
const IndexCase kIndexCases[] = {
    {"empty file", "GW", "GW", [](std::string* b) { b->clear(); }, kErrorNotIndex, false},
    {"shorter than a page", "GW", "GW", [](std::string* b) { b->resize(500); }, kErrorNotIndex, false},
    {"wrong signature", "GW", "GW", [](std::string* b) { set_u16(b, 0, 7); }, kErrorNotIndex, false},
    {"root outside the file", "GW", "GW", [](std::string* b) { set_u32(b, 4, 1024 * 100); }, kErrorCorruptIndex,
     false},
    {"root off a page boundary", "GW", "GW", [](std::string* b) { set_u32(b, 4, 1500); }, kErrorCorruptIndex, false},
    {"pages cut off", "QUIZB4", "QUIZB5", [](std::string* b) { b->resize(40 * 1024); }, kErrorCorruptIndex, false},
    {"key size too big for a page", "GW", "GW",
     [](std::string* b) {
       // The item size moves along with the key size, 400 + 8 = 408, so the two still agree and
       // the key size itself is what is wrong.
       set_u16(b, 14, 400);
       set_u16(b, 12, 408);
     },
     kErrorCorruptIndex, false},
    {"item size not key size + 8", "GW", "GW", [](std::string* b) { set_u16(b, 12, 30); }, kErrorCorruptIndex, false},
    {"max items over what fits", "GW", "GW", [](std::string* b) { set_u16(b, 18, 200); }, kErrorCorruptIndex, false},
    {"free page outside the file", "GW", "GW", [](std::string* b) { set_u32(b, 8, 4096); }, kErrorCorruptIndex,
     false},
    {"expression not understood", "GW", "GW", [](std::string* b) { b->replace(22, 12, "LEFT(TITLE)\0", 12); },
     kErrorBadExpression, false},
    {"expression not ended", "GW", "GW", [](std::string* b) { b->replace(22, 256, std::string(256, 'A')); },
     kErrorNotIndex, false},
    {"key size other than the expression's", "GW", "GW",
     [](std::string* b) {
       // Again 20 + 8 = 28 keeps the two sizes in agreement; only the length that the key
       // expression gives contradicts them.
       set_u16(b, 14, 20);
       set_u16(b, 12, 28);
     },
     kErrorCorruptIndex, false},
    {"entry count over max items", "QUIZB4", "QUIZB5", [](std::string* b) { set_u16(b, kB5Root, 100); },
     kErrorCorruptIndex, true},
    {"child page outside the file", "QUIZB4", "QUIZB5", [](std::string* b) { set_u32(b, kB5Root + 136, 1024 * 500); },
     kErrorCorruptIndex, true},
    {"child off a page boundary", "QUIZB4", "QUIZB5", [](std::string* b) { set_u32(b, kB5Root + 136, 1500); },
     kErrorCorruptIndex, true},
    {"child pointing back up the tree", "QUIZB4", "QUIZB5", [](std::string* b) { set_u32(b, kB5Root + 136, kB5Root); },
     kErrorCorruptIndex, true},
    {"item offset outside the page", "QUIZB4", "QUIZB5", [](std::string* b) { set_u16(b, kB5Root + 2, 2); },
     kErrorCorruptIndex, true},
    {"leaf and branch mixed", "QUIZB4", "QUIZB5", [](std::string* b) { set_u32(b, kB5Root + 136 + 13, 0); },
     kErrorCorruptIndex, true},
    {"entry for a record not in the table", "GW", "GW", [](std::string* b) { set_u32(b, 1024 + 52 + 4, 99); },
     kErrorCorruptIndex, true},
    {"empty page below the root", "QUIZA4", "QUIZA5", [](std::string* b) { set_u16(b, 1024, 0); },
     kErrorCorruptIndex, true},
    {"two children sharing one page", "QUIZB4", "QUIZB5",
     [](std::string* b) { set_u32(b, kB5Root + 136 + 13, get_u32(*b, kB5Root + 136)); }, kErrorCorruptIndex, true},
    {"free list naming a page of the tree", "GW", "GW", [](std::string* b) { set_u32(b, 8, 1024); },
     kErrorCorruptIndex, true},
};

// Test names may hold only letters and digits here, so blanks and signs are dropped: "item size
// not key size + 8" becomes "itemsizenotkeysize8". Two descriptions must not become equal this
// way, since names in a suite have to be unique.
std::string case_name(const ::testing::TestParamInfo<IndexCase>& info) {
  std::string out;
  for (const char* p = info.param.what; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) out.push_back(*p);
  return out;
}

class BadIndex : public ::testing::TestWithParam<IndexCase> {};

// Runs once for each entry of kIndexCases. Damage in the header has to be refused on opening;
// damage in the tree lets the index open and has to be met by the walks and seeks of read_session.
TEST_P(BadIndex, GivesAReportAndChangesNoFile) {
  const IndexCase& c = GetParam();
  ScratchDir dir;
  std::string table = dir.copy_fixture(std::string(c.table) + ".DBF");
  std::string index = dir.copy_fixture(std::string(c.index) + ".NTX");
  std::string bytes = read_file(index);
  c.damage(&bytes);
  write_file(index, bytes);
  const std::string table_bytes = read_file(table);
  RecordingReporter reporter;
  {
    TableKit kit(reporter);
    ASSERT_GT(kit.table_open(table), 0);
    IndexHandle h = kit.index_open(index);
    EXPECT_EQ(h > 0, c.opens) << reporter.text();
    // Closed so that read_session can open the same table and index from the start.
    kit.table_close_all();
    read_session(kit, table, index);
  }
  ASSERT_FALSE(reporter.errors.empty());
  EXPECT_EQ(reporter.errors[0].number, c.error) << reporter.text();
  EXPECT_TRUE(reporter.has_detail(index)) << reporter.text();
  // Neither file may change: the index keeps its damage as written, and the table was never at
  // fault.
  EXPECT_EQ(read_file(index), bytes);
  EXPECT_EQ(read_file(table), table_bytes);

  // The full check names the damage too, without a crash.
  if (c.opens) {
    // The check works on the table and index objects themselves, without the kit. The table is
    // opened first because the index needs its fields to understand the key expression.
    PosixFileSystem disk;
    std::unique_ptr<DbfTable> t;
    std::unique_ptr<NtxIndex> i;
    ASSERT_TRUE(DbfTable::open(disk, table, false, &t).is_ok());
    ASSERT_TRUE(NtxIndex::open(disk, index, false, t->fields(), &i).is_ok());
    EXPECT_FALSE(check_index(*t, *i).faults.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, BadIndex, ::testing::ValuesIn(kIndexCases), case_name);

// Points all count + 1 children of the branch page at `page` to `child`.
void point_children_at(std::string* b, size_t page, uint32_t child) {
  // A branch page with n keys has n + 1 children; the last slot holds a child only. Slots are
  // found through the offsets at the start of the page, as their order in the page need not be the
  // key order.
  const unsigned count = get_u16(*b, page);
  for (unsigned i = 0; i <= count; ++i) set_u32(b, page + get_u16(*b, page + 2 + 2 * i), child);
}

// QUIZB3.NTX (QUIZB1.DBF by SEQUENCE, 92 tree pages, max items 76): the root at
// 82944 over the branch pages 81920 (42 keys) and 3072, over leaves such as
// 30720. Copies of page 81920 are stacked nine high from the root, each
// naming the one below as all 43 of its children and the last naming leaf
// 30720: every leaf lies at one depth, but a walk would go through the leaf
// 43^9 times.
void stack_shared_pages(std::string* b) {
  // File offsets, from the root down. The copy of the branch page is taken before the loop because
  // page 81920 is itself overwritten on the second turn.
  const uint32_t stack[] = {82944, 81920, 3072, 1024, 2048, 4096, 5120, 6144, 7168};
  const std::string branch = b->substr(81920, kNtxPageSize);
  for (size_t i = 0; i < std::size(stack); ++i) {
    b->replace(stack[i], kNtxPageSize, branch);
    // The first eight pages name the next in the stack, and the ninth, at 7168, names the leaf at
    // 30720.
    point_children_at(b, stack[i], i + 1 < std::size(stack) ? stack[i + 1] : 30720);
  }
}

// QUIZB5.NTX: the first leaf below the root's second child, whose entries
// come in the middle of a walk.
size_t middle_leaf(const std::string& b) {
  // Offset 136 is the root's first slot and 13 bytes on is its second. From there the first child
  // is followed down until it is 0, which marks a leaf.
  size_t page = get_u32(b, kB5Root + 136 + 13);
  for (uint32_t child; (child = get_u32(b, page + get_u16(b, page + 2))) != 0;) page = child;
  return page;
}

// Damage that the opening of the index does not notice and that a walk in key order has to run
// into.
struct WalkCase {
  const char* what;
  const char* table;
  const char* index;
  Damage damage;
  bool some_entries;  // the damage lies past the first entries of the walk
};

// The walks of the game and the tools go on until the end of the table; a
// damaged index must bring them there. Each walk is capped at twice the
// records, so that one that would not end fails instead of hanging.
TEST(BadIndexWalk, EndsWithAReportAndChangesNoFile) {
  const WalkCase cases[] = {
      {"pages shared at every level", "QUIZB1", "QUIZB3", stack_shared_pages, false},
      {"an entry for a record not in the table midway", "QUIZB4", "QUIZB5",
       [](std::string* b) { set_u32(b, middle_leaf(*b) + get_u16(*b, middle_leaf(*b) + 2) + 4, 999999); }, true},
      {"an empty leaf midway", "QUIZB4", "QUIZB5", [](std::string* b) { set_u16(b, middle_leaf(*b), 0); }, true},
  };
  for (const WalkCase& c : cases) {
    // Filtered and unfiltered walks use different calls of the kit, so each damage is tried with
    // both.
    for (bool filtered : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (filtered ? ", filtered" : ", unfiltered"));
      ScratchDir dir;
      const std::string table = dir.copy_fixture(std::string(c.table) + ".DBF");
      const std::string index = dir.copy_fixture(std::string(c.index) + ".NTX");
      std::string bytes = read_file(index);
      c.damage(&bytes);
      write_file(index, bytes);
      const std::string table_bytes = read_file(table);
      RecordingReporter reporter;
      TableKit kit(reporter);
      ASSERT_GT(kit.table_open(table), 0);
      ASSERT_GT(kit.index_open(index), 0) << reporter.text();
      // A sound index gives each record once, so a walk that reaches twice the record count is
      // going round in circles.
      const int cap = 2 * kit.table_record_count();
      int steps = 0;
      if (filtered) {
        kit.table_set_filter(record_is_deleted);
        for (kit.table_top(); !kit.table_eof() && steps < cap; kit.table_skip(1)) ++steps;
      } else {
        for (kit.table_top_unfiltered(); !kit.table_eof() && steps < cap; kit.table_skip_unfiltered(1)) ++steps;
      }
      EXPECT_TRUE(kit.table_eof()) << "the walk did not end";
      // Pages shared at every level must be noticed before the first entry is given, so no step is
      // counted. The two cases midway give some entries first, but fewer than the table has
      // records.
      EXPECT_EQ(steps > 0, c.some_entries) << steps;
      EXPECT_LT(steps, kit.table_record_count());
      // At the end a further step stays there, with the same report.
      kit.table_skip(1);
      EXPECT_TRUE(kit.table_eof());
      kit.table_seek_number(500);
      kit.table_skip(-1);
      kit.table_close_all();
      ASSERT_FALSE(reporter.errors.empty());
      // Whatever is asked after the damage was met, be it a seek or a step back, may only repeat
      // the report of a corrupt index and not bring up some other error.
      for (const auto& e : reporter.errors) EXPECT_EQ(e.number, kErrorCorruptIndex) << reporter.text();
      EXPECT_TRUE(reporter.has_detail(index)) << reporter.text();
      EXPECT_EQ(read_file(index), bytes);
      EXPECT_EQ(read_file(table), table_bytes);
    }
  }
}

// Puts a file system that fails on demand between the kit and the real disk. `disk` is declared
// before `faulty` because members are built in that order and `faulty` is made from it.
class FailingDisk : public ::testing::Test {
 protected:
  FailingDisk() : faulty(disk) {}
  KitOptions options() {
    KitOptions o;
    // The options hold a plain pointer, so the faulty file system must outlive the kit. A kit
    // local to a test is gone before the fixture's members are.
    o.file_system = &faulty;
    return o;
  }
  ScratchDir dir;
  PosixFileSystem disk;
  FaultyFileSystem faulty;
  RecordingReporter reporter;
};

TEST_F(FailingDisk, AnInterruptedIndexBuildLeavesTheOldIndex) {
  std::string table = dir.copy_fixture("QUIZB1.DBF");
  std::string index = dir.copy_fixture("QUIZB3.NTX");
  // The bytes to find again after every failed build.
  const std::string old = read_file(index);
  {
    // The new file is written at once, header and pages.
    FaultyFileSystem counting(disk);
    KitOptions o;
    o.file_system = &counting;
    TableKit kit(reporter, o);
    kit.table_open(table);
    kit.index_create(dir.file("COUNT.NTX"), "SEQUENCE");
    // Opening the table writes nothing and the build writes once, so failing write number 1 below
    // is sure to hit the index itself.
    ASSERT_EQ(counting.writes(), 1);
  }
  struct Case {
    const char* what;
    std::function<void(FaultyFileSystem&)> arm;
    int error;
  } cases[] = {{"the write", [](FaultyFileSystem& f) { f.fail_write_at(1); }, kErrorWrite},
               {"the flush", [](FaultyFileSystem& f) { f.fail_sync_at(1); }, kErrorWrite},
               {"the rename", [](FaultyFileSystem& f) { f.fail_rename_at(1); }, kErrorWrite},
               {"the new file", [](FaultyFileSystem& f) { f.fail_create_at(1); }, kErrorCreate}};
  for (const auto& c : cases) {
    // A new faulty file system for each case starts its counts at zero, and the fault of one case
    // cannot reach the next.
    FaultyFileSystem fresh(disk);
    c.arm(fresh);
    KitOptions o;
    o.file_system = &fresh;
    RecordingReporter r;
    {
      TableKit kit(r, o);
      kit.table_open(table);
      EXPECT_LT(kit.index_create(index, "SEQUENCE"), 0) << c.what;
    }
    ASSERT_EQ(r.errors.size(), 1u) << c.what << r.text();
    EXPECT_EQ(r.errors[0].number, c.error) << c.what;
    // The build goes into a file with ".new" added to the name and is renamed over the index at
    // the end, so a failure at any of the four points leaves the old bytes in place.
    EXPECT_EQ(read_file(index), old) << c.what;
    EXPECT_TRUE(read_file(index + ".new").empty()) << c.what << ": the temporary file is gone";
  }
}

// On a network file system a path that another host has just renamed a new
// file over answers ESTALE until this host looks it up again: the kit looks
// again and goes on, and never reports a create error for it. A path that
// stays stale is reported after a few tries.
TEST_F(FailingDisk, AStaleEntryIsLookedUpAgain) {
  const std::string table = dir.copy_fixture("QUIZB1.DBF");
  const std::string index = dir.copy_fixture("QUIZB3.NTX");
  // This setting is not tied to one kit, so it is changed back after the cases.
  set_failover_ms_for_tests(0);
  // `stale` names the file whose lookups fail, `times` how often before it is found again. 1000 is
  // far beyond the number of tries, so that file stays stale for good.
  struct Case {
    const char* what;
    const char* stale;
    int times;
    std::function<bool(TableKit&)> run;
    int error;  // 0: none
  } cases[] = {
      {"a table opened", "QUIZB1.DBF", 2, [&](TableKit& k) { return k.table_open(table) > 0; }, 0},
      {"an index opened", "QUIZB3.NTX", 3,
       [&](TableKit& k) { return k.table_open(table) > 0 && k.index_open(index) > 0; }, 0},
      {"an index built", "COUNT.NTX.new", 1,
       [&](TableKit& k) { return k.table_open(table) > 0 && k.index_create(dir.file("COUNT.NTX"), "SEQUENCE") > 0; },
       0},
      {"an index emptied", "QUIZB3.NTX", 1,
       [&](TableKit& k) {
         // The result of the discard is not looked at; an empty list of reports is what shows that
         // it went through.
         k.index_discard(index);
         return true;
       },
       0},
      {"a table stale for good", "QUIZB1.DBF", 1000, [&](TableKit& k) { return k.table_open(table) > 0; },
       kErrorOpen},
  };
  for (const auto& c : cases) {
    FaultyFileSystem stale(disk);
    stale.make_stale(c.stale, c.times);
    KitOptions o;
    o.file_system = &stale;
    RecordingReporter r;
    bool done = false;
    {
      TableKit kit(r, o);
      done = c.run(kit);
    }
    if (c.error == 0) {
      EXPECT_TRUE(done) << c.what << r.text();
      EXPECT_TRUE(r.errors.empty()) << c.what << r.text();
      // The number of failures must match exactly: fewer would mean that the stale file was not
      // met as planned and the case had tested nothing.
      EXPECT_EQ(stale.stale_failures(), c.times) << c.what;
    } else {
      EXPECT_FALSE(done) << c.what;
      ASSERT_EQ(r.errors.size(), 1u) << c.what << r.text();
      EXPECT_EQ(r.errors[0].number, c.error) << c.what;
      // Five tries on a local disk, for writing and then for reading only.
      EXPECT_EQ(stale.stale_failures(), 2 * 5) << c.what;
    }
  }
  set_failover_ms_for_tests(-1);
}

TEST_F(FailingDisk, AFailedAppendKeepsTheCount) {
  std::string table = dir.copy_fixture("GWSTUDY.DBF");
  // The header is written after the record. If write 2 fails, the record's bytes are already in
  // the file but the count does not cover them, so the table still reads as 30 records.
  for (int n : {1, 2}) {  // the record, then the header
    FaultyFileSystem fresh(disk);
    fresh.fail_write_at(n);
    KitOptions o;
    o.file_system = &fresh;
    RecordingReporter r;
    {
      TableKit kit(r, o);
      kit.table_open(table);
      kit.table_blank_record();
      kit.table_append();
      EXPECT_EQ(kit.table_record_count(), 30) << n;
    }
    ASSERT_GE(r.errors.size(), 1u) << n;
    EXPECT_EQ(r.errors[0].number, kErrorWrite);
    // A second kit on the plain disk shows what was really stored, not what the first kit had in
    // memory.
    RecordingReporter quiet;
    TableKit kit(quiet);
    kit.table_open(table);
    EXPECT_EQ(kit.table_record_count(), 30) << n;
  }
}

TEST_F(FailingDisk, AFailedReadIsReportedWithTheRecord) {
  std::string table = dir.copy_fixture("GW.DBF");
  TableKit kit(reporter, options());
  kit.table_open(table);
  // Counted from the reads made so far, so the fault hits the read of record 3 however many reads
  // the opening took.
  faulty.fail_read_at(faulty.reads() + 1);
  kit.table_go(3);
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0].number, kErrorRead);
  EXPECT_TRUE(reporter.has_detail("Record: 3"));
}

TEST_F(FailingDisk, ReadOnlyFilesCannotBeChanged) {
  std::string table = dir.copy_fixture("GW.DBF");
  KitOptions o;
  o.read_only = true;
  TableKit kit(reporter, o);
  kit.table_open(table);
  kit.table_go(1);
  kit.table_put_number(kit.table_field("NEXT_ITEM"), 5);
  // Stepping off the record is when the changed field would have to be written. The change and the
  // step together give a single report.
  kit.table_skip(1);
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0].number, kErrorWrite);
  EXPECT_LT(kit.index_create(dir.file("X.NTX"), "TITLE"), 0);
  // Compared with the fixture itself, as the copy must not differ from it in any byte.
  EXPECT_EQ(read_file(table), read_file(fixture_path("GW.DBF")));
}

TEST_F(FailingDisk, MemoryErrorsAreFatalReports) {
  std::string table = dir.copy_fixture("GW.DBF");
  // Armed before the kit exists, so the very first open runs out of memory. The report is listed
  // among the errors and also counted as fatal.
  faulty.exhaust_memory_at_open(1);
  TableKit kit(reporter, options());
  EXPECT_LT(kit.table_open(table), 0);
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.fatal, 1);
  EXPECT_EQ(reporter.errors[0].number, kErrorMemory);
  EXPECT_EQ(reporter.errors[0].text, "Not enough memory");
}

}  // namespace
