/*
 * Checks the table of missed blocks from three sides: the bytes of its file, a walk through the
 * kit in index order, and a separate check of the index with the xbase classes after the kit has
 * closed its tables. The fixture makes a small quiz table and leaves it selected, so the tests can
 * see that the study calls give the selection back. A test calls create() before miss(), and the
 * file names are relative to the current folder.
 */
#include "study/study_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "play/play_fixture.h"
#include "xbase/dbf_table.h"
#include "xbase/file_system.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"

namespace {

using play_test::ScratchFolder;
using play_test::Stage;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads n bytes, at most four, with the lowest first, starting from the top one: 06 00 gives 0 *
// 256 + 6 = 6. The cast keeps bytes above 0x7F from turning negative. The caller makes sure that
// the bytes exist.
unsigned little(const std::string& b, size_t at, int n) {
  unsigned v = 0;
  for (int i = n - 1; i >= 0; --i) v = v * 256 + static_cast<uint8_t>(b[at + i]);
  return v;
}

// The records of GWSTUDY.DBF as they lie in the file, deletion flag first.
std::vector<std::string> study_records() {
  const std::string b = file_bytes("GWSTUDY.DBF");
  if (b.size() < 32) return {};
  const unsigned count = little(b, 4, 4), header = little(b, 8, 2), length = little(b, 10, 2);
  std::vector<std::string> out;
  // The size test stops at the last whole record when the file is shorter than the count in its
  // header says.
  for (unsigned i = 0; i < count && header + (i + 1) * length <= b.size(); ++i) {
    out.push_back(b.substr(header + i * length, length));
  }
  return out;
}

// The keys of GWSTUDY.NTX in its order, after a full check of the index
// against the table.
std::vector<std::string> checked_index_keys() {
  // Opens the files afresh, so the tests close the kit's tables first. A failure comes back as a
  // single string in place of the keys, and the caller's comparison then fails and shows the
  // reason.
  xbase::PosixFileSystem disk;
  std::unique_ptr<xbase::DbfTable> table;
  std::unique_ptr<xbase::NtxIndex> index;
  if (!xbase::DbfTable::open(disk, "GWSTUDY.DBF", false, &table).is_ok()) return {"no table"};
  if (!xbase::NtxIndex::open(disk, "GWSTUDY.NTX", false, table->fields(), &index).is_ok()) {
    return {"no index"};
  }
  const xbase::IndexCheck check = xbase::check_index(*table, *index);
  if (!check.faults.empty()) return {check.faults.front()};
  std::vector<std::string> keys;
  xbase::NtxCursor c;
  for (index->first(&c); c.on_entry(); index->next(&c)) keys.push_back(c.key());
  return keys;
}

class StudyTableTest : public ::testing::Test {
 protected:
  StudyTableTest() {
    quiz_table_ = st.kit.table_create("QUIZ1.DBF", {{"ID", 'N', 5, 0}});
    st.s.data.quiz.quiz_data_table = quiz_table_;
    st.show_board();
  }

  bool create() { return study::create_study_table(st.kit, st.wk, st.s.frame, st.s.data.quiz, st.s.study); }

  // Counts only the calls that answer true, which a repeated miss does not.
  void miss(int16_t player, int32_t record) {
    if (study::record_missed_block(st.kit, st.s.data.quiz, st.s.study, player, record)) ++added_;
  }

  // The study table walked in the order of its index: (player, record).
  std::vector<std::pair<int, int>> index_order() {
    // The walk works on the selected table, so the study table is selected for it and the earlier
    // one afterwards; the tests check the selection later.
    std::vector<std::pair<int, int>> out;
    xbase::TableKit& kit = st.kit;
    const auto previous = kit.table_select(st.s.study.study_table);
    for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) {
      out.emplace_back(kit.table_get_number(st.s.study.player_field),
                       kit.table_get_number(st.s.study.record_field));
    }
    kit.table_select(previous);
    return out;
  }

  // Declared before the stage, so the folder is there before the first table is made and goes away
  // last.
  ScratchFolder folder_;
  Stage st;
  xbase::TableHandle quiz_table_ = 0;
  int16_t added_ = 0;  // misses recorded for the first time
};

TEST_F(StudyTableTest, CreatesAnEmptyTableWithItsIndexInTheCurrentFolder) {
  const console::CellGrid before = st.grid();
  EXPECT_TRUE(create());

  EXPECT_TRUE(st.reporter.errors.empty());
  EXPECT_GT(st.s.study.study_table, 0);
  EXPECT_EQ(st.kit.table_selected(), quiz_table_);
  ASSERT_TRUE(std::filesystem::is_regular_file("GWSTUDY.DBF"));
  ASSERT_TRUE(std::filesystem::is_regular_file("GWSTUDY.NTX"));

  const std::string b = file_bytes("GWSTUDY.DBF");
  // 97 bytes are the smallest header for two fields: 32 for the table, 32 for each field and the
  // closing 0x0D at byte 96. A record is 6 long: the deletion flag, 1 digit for the player and 4
  // for the record.
  ASSERT_GE(b.size(), 97u);
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x03);
  EXPECT_EQ(little(b, 4, 4), 0u);
  EXPECT_EQ(little(b, 10, 2), 6u);
  // Within a field's 32 bytes the name comes first, the type is at 11, the length at 16 and the
  // decimals at 17; for PLAYER, at 32, that makes 43, 48 and 49.
  EXPECT_EQ(b.substr(32, 11), std::string("PLAYER\0\0\0\0\0", 11));
  EXPECT_EQ(b[43], 'N');
  EXPECT_EQ(static_cast<uint8_t>(b[48]), 1);
  EXPECT_EQ(static_cast<uint8_t>(b[49]), 0);
  EXPECT_EQ(b.substr(64, 11), std::string("RECORD\0\0\0\0\0", 11));
  EXPECT_EQ(b[75], 'N');
  EXPECT_EQ(static_cast<uint8_t>(b[80]), 4);
  EXPECT_EQ(static_cast<uint8_t>(b[81]), 0);
  EXPECT_EQ(static_cast<uint8_t>(b[96]), 0x0D);

  const std::string ntx = file_bytes("GWSTUDY.NTX");
  // STR pads with blanks to a fixed width, and a blank sorts before the digits, so the text order
  // of the keys is the order of the numbers: "1   7", "1  12", "11234".
  EXPECT_NE(ntx.find("STR(PLAYER,1)+STR(RECORD,4)"), std::string::npos);

  // "Creating Study File..." stood in the indexing window, which is gone.
  EXPECT_TRUE(st.grid().cells == before.cells);
}

TEST_F(StudyTableTest, AMissIsRecordedOncePerPlayerAndItem) {
  ASSERT_TRUE(create());
  struct Step {
    int16_t player;
    int32_t record;
    int16_t added_after;
  };
  const Step steps[] = {
      {1, 7, 1},  {1, 7, 1},  // missed again: nothing more
      {2, 7, 2},  {1, 1234, 3}, {2, 1, 4}, {2, 7, 4}, {1, 1234, 4}, {1, 12, 5},
  };
  for (const Step& step : steps) {
    miss(step.player, step.record);
    EXPECT_EQ(added_, step.added_after)
        << step.player << "/" << step.record;
    EXPECT_EQ(st.kit.table_selected(), quiz_table_);
  }
  // Eight steps leave five records, in the order of their first miss; the leading blank is the
  // flag of a record that is not deleted.
  EXPECT_EQ(study_records(),
            (std::vector<std::string>{" 1   7", " 2   7", " 11234", " 2   1", " 1  12"}));
  EXPECT_EQ(index_order(), (std::vector<std::pair<int, int>>{
                               {1, 7}, {1, 12}, {1, 1234}, {2, 1}, {2, 7}}));
  EXPECT_TRUE(st.reporter.errors.empty());
  st.kit.table_close_all();
  EXPECT_EQ(checked_index_keys(),
            (std::vector<std::string>{"1   7", "1  12", "11234", "2   1", "2   7"}));
}

TEST_F(StudyTableTest, EveryQuizStartsWithAnEmptyTable) {
  // Left behind by an earlier run: a full table and its index.
  for (const char* name : {"GWSTUDY.DBF", "GWSTUDY.NTX"}) {
    std::filesystem::copy_file(std::filesystem::path(GRIDWIT_FIXTURES) / name, name);
  }
  // Makes sure that there is old content to lose, or the empty table below would prove nothing.
  ASSERT_EQ(study_records().size(), 30u);
  ASSERT_TRUE(create());
  EXPECT_TRUE(study_records().empty());
  EXPECT_TRUE(index_order().empty());
  miss(1, 5);
  miss(2, 3);

  // The next quiz with the option on.
  ASSERT_TRUE(create());
  EXPECT_TRUE(study_records().empty());
  EXPECT_TRUE(index_order().empty());
  // Recorded before, but new again to the emptied table, so it brings added_ from 2 to 3.
  miss(1, 5);
  EXPECT_EQ(study_records(), (std::vector<std::string>{" 1   5"}));
  EXPECT_EQ(index_order(), (std::vector<std::pair<int, int>>{{1, 5}}));
  EXPECT_EQ(added_, 3);  // a new table does not count again what was missed
  EXPECT_TRUE(st.reporter.errors.empty());
  st.kit.table_close_all();
  EXPECT_EQ(checked_index_keys(), std::vector<std::string>{"1   5"});
}

TEST_F(StudyTableTest, ATableThatCannotBeMadeIsRefused) {
  // A folder of that name cannot be replaced by the table.
  std::filesystem::create_directory("GWSTUDY.DBF");
  // The file inside keeps the folder from being removed as an empty one.
  std::ofstream("GWSTUDY.DBF/keep") << "x";
  const console::CellGrid before = st.grid();

  EXPECT_FALSE(create());

  EXPECT_FALSE(st.reporter.errors.empty());
  // The handle stays 0 when there is no table; after a successful create it is above 0.
  EXPECT_EQ(st.s.study.study_table, 0);
  EXPECT_EQ(st.kit.table_selected(), quiz_table_);
  EXPECT_TRUE(st.grid().cells == before.cells);
}

}  // namespace
