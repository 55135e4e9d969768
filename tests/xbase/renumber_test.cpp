// table_renumber, the shuffle's walk in blocks: the same records and values
// as the walk of table_top, table_put_number, table_write_record and
// table_skip, deleted records passed over, and a failed block write
// reported with a record as table_write_record reports it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/file_system.h"
#include "xbase/kit_errors.h"
#include "xbase/table_kit.h"
#include "xbase/test_support.h"

namespace {

using xbase_test::RecordingReporter;
using xbase_test::ScratchDir;

// Records of 104 bytes, 2,520 to a block of the walk: three blocks.
constexpr int kRecords = 6000;

bool deleted_record(int r) { return r % 7 == 0 || r == 1 || r == 2520 || r == 2521 || r == kRecords; }

void write_table(const std::string& path) {
  RecordingReporter reporter;
  xbase::KitOptions o;
  o.today = xbase_test::test_today;
  xbase::TableKit kit(reporter, o);
  kit.table_create(path, {{"NOTE", 'C', 100, 0}, {"SEQUENCE", 'N', 3, 0}});
  const xbase::FieldHandle seq = kit.table_field("SEQUENCE");
  for (int r = 1; r <= kRecords; ++r) {
    kit.table_blank_record();
    kit.table_put_number(seq, r % 1000);
    kit.table_append();
  }
  kit.table_close_all();
  // Deletion marks straight into the file.
  std::string bytes = xbase_test::read_file(path);
  const size_t header = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
  for (int r = 1; r <= kRecords; ++r)
    if (deleted_record(r)) bytes[header + static_cast<size_t>(r - 1) * 104] = '*';
  xbase_test::write_file(path, bytes);
}

// Renumbers (or walks record by record) with values 0, 1, 2 ... and returns
// the table's bytes.
std::string renumbered(const std::string& path, xbase::FileSystem* fs, bool walk, RecordingReporter& reporter) {
  xbase::KitOptions o;
  o.today = xbase_test::test_today;
  o.file_system = fs;
  xbase::TableKit kit(reporter, o);
  kit.table_open(path);
  kit.table_set_filter(xbase::record_is_deleted);
  const xbase::FieldHandle seq = kit.table_field("SEQUENCE");
  int32_t next = 0;
  if (walk) {
    for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) {
      kit.table_put_number(seq, next++ % 1000);
      kit.table_write_record(kit.table_record_number());
    }
  } else {
    kit.table_renumber(seq, [&] { return next++ % 1000; });
    EXPECT_TRUE(kit.table_eof());
  }
  kit.table_close_all();
  return xbase_test::read_file(path);
}

TEST(Renumber, WritesWhatTheRecordByRecordWalkWrites) {
  ScratchDir dir;
  const std::string a = dir.file("A.DBF"), b = dir.file("B.DBF");
  write_table(a);
  write_table(b);
  RecordingReporter walked, blocked;
  xbase::PosixFileSystem disk;
  xbase::FaultyFileSystem counting(disk);
  const std::string by_walk = renumbered(a, nullptr, true, walked);
  const std::string by_blocks = renumbered(b, &counting, false, blocked);
  EXPECT_TRUE(by_walk == by_blocks) << "the tables differ";
  EXPECT_EQ(walked.errors.size(), 0u) << walked.text();
  EXPECT_EQ(blocked.errors.size(), 0u) << blocked.text();
  EXPECT_LE(counting.writes_to("B.DBF"), 4) << "three blocks and the header";
}

TEST(Renumber, AFailedBlockWriteIsReportedWithItsRecordAndTheRecordsStillWritten) {
  ScratchDir dir;
  const std::string a = dir.file("A.DBF"), b = dir.file("B.DBF");
  write_table(a);
  write_table(b);
  RecordingReporter walked, failed;
  const std::string by_walk = renumbered(a, nullptr, true, walked);
  xbase::PosixFileSystem disk;
  xbase::FaultyFileSystem faulty(disk);
  faulty.fail_write_at(2);  // the second block
  const std::string by_blocks = renumbered(b, &faulty, false, failed);
  ASSERT_EQ(failed.errors.size(), 1u) << failed.text();
  EXPECT_EQ(failed.errors[0].number, xbase::kErrorWrite);
  EXPECT_TRUE(failed.has_detail("Record: 2521")) << failed.text();  // the block's first
  EXPECT_TRUE(by_walk == by_blocks) << "the records of the failed block were written one at a time";
}

TEST(Renumber, OnATableOpenForReadingOnlyEveryRecordIsReportedAsTheWalkReportsIt) {
  ScratchDir dir;
  const std::string path = dir.file("A.DBF");
  write_table(path);
  const std::string before = xbase_test::read_file(path);
  for (bool walk : {true, false}) {
    RecordingReporter reporter;
    xbase::KitOptions o;
    o.read_only = true;
    xbase::TableKit kit(reporter, o);
    kit.table_open(path);
    kit.table_set_filter(xbase::record_is_deleted);
    const xbase::FieldHandle seq = kit.table_field("SEQUENCE");
    if (walk) {
      for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) {
        kit.table_put_number(seq, 5);
        kit.table_write_record(kit.table_record_number());
      }
    } else {
      kit.table_renumber(seq, [] { return 5; });
    }
    kit.table_close_all();
    int live = 0;
    for (int r = 1; r <= kRecords; ++r) live += deleted_record(r) ? 0 : 1;
    EXPECT_EQ(static_cast<int>(reporter.errors.size()), live) << walk;
    EXPECT_EQ(xbase_test::read_file(path), before);
  }
}

// A block that cannot be read ends the walk there, reported once with its
// first record (a walk record by record would try that record again and
// again); the table is left at its end and the blocks after it unchanged.
TEST(Renumber, AFailedReadIsReportedOnceAndEndsTheWalk) {
  ScratchDir dir;
  const std::string path = dir.file("A.DBF");
  write_table(path);
  xbase::PosixFileSystem disk;
  xbase::FaultyFileSystem faulty(disk);
  RecordingReporter reporter;
  xbase::KitOptions o;
  o.file_system = &faulty;
  {
    xbase::TableKit kit(reporter, o);
    kit.table_open(path);
    kit.table_set_filter(xbase::record_is_deleted);
    const xbase::FieldHandle seq = kit.table_field("SEQUENCE");
    faulty.fail_read_at(faulty.reads() + 2);  // the second block
    int drawn = 0;
    kit.table_renumber(seq, [&] {
      ++drawn;
      return 999;
    });
    EXPECT_TRUE(kit.table_eof());
    int live_in_first_block = 0;
    for (int r = 1; r <= 2520; ++r) live_in_first_block += deleted_record(r) ? 0 : 1;
    EXPECT_EQ(drawn, live_in_first_block);
    kit.table_close_all();
  }
  ASSERT_EQ(reporter.errors.size(), 1u) << reporter.text();
  EXPECT_EQ(reporter.errors[0].number, xbase::kErrorRead);
  EXPECT_TRUE(reporter.has_detail("Record: 2521")) << reporter.text();
  xbase::TableKit kit(reporter, o);
  ASSERT_GT(kit.table_open(path), 0);
  const xbase::FieldHandle seq = kit.table_field("SEQUENCE");
  kit.table_go(2600);
  EXPECT_EQ(kit.table_get_number(seq), 2600 % 1000);
}

}  // namespace
