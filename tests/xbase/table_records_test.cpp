// Tables in record order: reading, writing, appending, creating.
#include <gtest/gtest.h>

#include "xbase/dbf_table.h"
#include "xbase/file_system.h"
#include "xbase/kit_errors.h"
#include "xbase/table_kit.h"
#include "test_support.h"

namespace {

using namespace xbase;
using namespace xbase_test;

// Runs the kit with a fixed date, so that the date bytes in written headers can be compared
// exactly. The kit is declared last and so is destroyed before the reporter and the directory it
// uses.
class TableRecords : public ::testing::Test {
 protected:
  TableRecords() : kit(reporter, options()) {}
  // Static because the constructor calls it while the kit is still being built; tests that need
  // their own file system start from it too.
  static KitOptions options() {
    KitOptions o;
    o.today = test_today;
    return o;
  }
  // The titles of the selected table, walking it with the given moves.
  std::vector<std::string> titles(bool filtered) {
    std::vector<std::string> out;
    FieldHandle title = kit.table_field("TITLE");
    // The unfiltered moves visit every record even when a filter is set, so the top and the skip
    // must be of the same kind.
    if (filtered) kit.table_top(); else kit.table_top_unfiltered();
    while (!kit.table_eof()) {
      out.push_back(strip_trailing_blanks(kit.table_get_text(title)));
      if (filtered) kit.table_skip(1); else kit.table_skip_unfiltered(1);
    }
    return out;
  }
  ScratchDir dir;
  RecordingReporter reporter;
  TableKit kit;
};

TEST_F(TableRecords, ReadsTheCatalogueInRecordOrder) {
  std::string path = dir.copy_fixture("GW.DBF");
  TableHandle t = kit.table_open(path);
  ASSERT_GT(t, 0) << reporter.text();
  EXPECT_EQ(kit.table_selected(), t);
  EXPECT_EQ(kit.table_record_count(), 6);
  EXPECT_TRUE(kit.table_eof()) << "a table starts unpositioned";
  EXPECT_EQ(titles(false), (std::vector<std::string>{"Rome", "apple", "zebra facts", "BANANA", "World Capitals",
                                                     "Apple Pie"}));
  // The filter names the records to pass over, not those to keep: where it returns true, as for
  // the deleted record 2, the moves go on to the next.
  kit.table_set_filter(record_is_deleted);
  EXPECT_EQ(titles(true),
            (std::vector<std::string>{"Rome", "zebra facts", "BANANA", "World Capitals", "Apple Pie"}));
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

TEST_F(TableRecords, GetTextIsFullWidthAndGetNumberReadsTheLeadingInteger) {
  kit.table_open(dir.copy_fixture("GW.DBF"));
  FieldHandle title = kit.table_field("title");  // names compare in upper case
  FieldHandle file = kit.table_field("FILENAME");
  FieldHandle next = kit.table_field("NEXT_ITEM");
  FieldHandle high = kit.table_field("HIGHSCORE");
  kit.table_go(2);
  EXPECT_EQ(kit.table_get_text(title), "apple" + std::string(25, ' '));
  EXPECT_EQ(kit.table_get_text(file), "APPLE   ");
  EXPECT_EQ(kit.table_get_number(next), 16);
  EXPECT_EQ(kit.table_get_number(high), 350);
  EXPECT_TRUE(record_is_deleted(kit));
  EXPECT_EQ(kit.table_field("TITLE"), title) << "one field, one handle";
}

TEST_F(TableRecords, NumberTextsAsTheFieldsHoldThem) {
  struct Case {
    const char* text;
    int32_t number;
  } cases[] = {{"  -12.50", -12}, {"      ", 0}, {"   42", 42}, {"+7x", 7}, {"- 3", 0}, {"12.50", 12}};
  // A character field can hold any of these texts, and table_get_number still reads it as a
  // number. Reading stops at the first character that does not fit: +7x gives 7, 12.50 gives 12
  // without rounding, and the blank after the sign in "- 3" leaves no digits, so 0.
  kit.table_create(dir.file("N.DBF"), {{"V", 'C', 8, 0}});
  FieldHandle v = kit.table_field("V");
  kit.table_blank_record();
  for (const auto& c : cases) {
    kit.table_put_text(v, c.text);
    EXPECT_EQ(kit.table_get_number(v), c.number) << c.text;
  }
}

TEST_F(TableRecords, EndOfFileAndGo) {
  kit.table_open(dir.copy_fixture("GW.DBF"));
  FieldHandle title = kit.table_field("TITLE");
  kit.table_go(6);
  // Skipping past the last record is no error: the table stands at 7 for its 6 records, and the
  // buffer is blanked so that no old values are read there.
  kit.table_skip(1);
  EXPECT_TRUE(kit.table_eof());
  EXPECT_EQ(kit.table_record_number(), 7) << "end of file is the count plus 1";
  EXPECT_EQ(kit.table_get_text(title), std::string(30, ' '));
  kit.table_skip(1);  // harmless at the end
  EXPECT_TRUE(kit.table_eof());
  EXPECT_EQ(kit.table_record_number(), 7);

  kit.table_go(3);
  EXPECT_FALSE(kit.table_eof());
  EXPECT_EQ(strip_trailing_blanks(kit.table_get_text(title)), "zebra facts");
  kit.table_go(0);
  EXPECT_EQ(kit.table_get_text(title), std::string(30, ' ')) << "go 0 blanks the buffer";
  EXPECT_TRUE(reporter.errors.empty());

  // Unlike record 0, a number beyond the end is a failed read and is reported with the number
  // asked for.
  kit.table_go(9);
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0].number, kErrorRead);
  EXPECT_EQ(reporter.errors[0].text, kit_error_text(kErrorRead));
  EXPECT_TRUE(reporter.has_detail("Record: 9")) << reporter.text();
}

// When nothing that passes the filter lies further back, the position stays where it is, so the
// second skip remains on record 1.
TEST_F(TableRecords, SkipBackStopsOnTheFirstPassingRecord) {
  kit.table_open(dir.copy_fixture("GW.DBF"));
  kit.table_set_filter(record_is_deleted);
  kit.table_go(3);
  kit.table_skip(-1);  // record 2 is deleted
  EXPECT_EQ(kit.table_record_number(), 1);
  kit.table_skip(-1);
  EXPECT_EQ(kit.table_record_number(), 1);
  // Only records that pass are counted: from record 1 the deleted record 2 is passed over, 3 is
  // the first step and 4 the second.
  kit.table_skip(2);
  EXPECT_EQ(kit.table_record_number(), 4);
}

TEST_F(TableRecords, OnlyReadTableIsNeverRewritten) {
  std::string path = dir.copy_fixture("GW.DBF");
  std::string before = read_file(path);
  FileSystem* disk = nullptr;
  PosixFileSystem posix;
  // Hands the calls on to the real file system and counts the writes, which shows even a write
  // that leaves the bytes as they were.
  FaultyFileSystem counting(posix);
  disk = &counting;
  KitOptions o = options();
  o.file_system = disk;
  {
    // The inner block ends this kit's life before the count is checked, so a write made at its
    // close or destruction would be seen as well.
    TableKit k(reporter, o);
    k.table_open(path);
    k.table_set_filter(record_is_deleted);
    FieldHandle title = k.table_field("TITLE");
    for (k.table_top(); !k.table_eof(); k.table_skip(1)) k.table_get_text(title);
    k.table_go(2);
    k.table_close();
  }
  EXPECT_EQ(counting.writes(), 0);
  EXPECT_EQ(read_file(path), before);
}

// Three changes are made and two reach the file: table_skip and table_go write the changed record
// before they move, while table_top discards it.
TEST_F(TableRecords, ChangedRecordIsWrittenBackByTheMovesNotByTop) {
  std::string path = dir.copy_fixture("GW.DBF");
  kit.table_open(path);
  FieldHandle next = kit.table_field("NEXT_ITEM");
  kit.table_go(1);
  kit.table_put_number(next, 77);
  kit.table_skip(1);  // writes record 1
  kit.table_put_number(next, 88);
  kit.table_top();  // drops the change to record 2
  EXPECT_EQ(kit.table_get_number(next), 77);
  kit.table_go(2);
  // 16 is the fixture's own value, so the 88 never reached the file.
  EXPECT_EQ(kit.table_get_number(next), 16);
  kit.table_put_number(next, -5);
  kit.table_go(3);  // writes record 2
  kit.table_close();
  std::string bytes = read_file(path);
  // Record 1 starts at the header length 162; NEXT_ITEM after 1 + 30 + 8 bytes.
  EXPECT_EQ(bytes.substr(162 + 39, 5), "   77");
  // A record takes 49 bytes, so record 2 starts at 162 + 49, and its NEXT_ITEM lies 39 bytes
  // further on, as in record 1.
  EXPECT_EQ(bytes.substr(162 + 49 + 39, 5), "   -5");
  // The date is stored as year less 1900, month and day: hex 7D is 125, which gives 2025, then 3
  // and 9.
  EXPECT_EQ(bytes.substr(1, 3), std::string("\x7D\x03\x09", 3)) << "a changed table gets today's date";
  EXPECT_EQ(bytes.size(), read_file(fixture_path("GW.DBF")).size());
}

// The width has to hold sign, point and decimals too. 100 with one decimal is 100.0, five
// characters for a field of four, so the whole field becomes stars; -12 with two decimals is
// -12.00 and gets one blank in front to fill seven.
TEST_F(TableRecords, PutNumberRightAlignsWithDecimalsOrFillsStars) {
  struct Case {
    int width, decimals;
    int32_t value;
    const char* stored;
  } cases[] = {{5, 0, 42, "   42"}, {5, 0, -1234, "-1234"}, {5, 0, 123456, "*****"},
               {7, 2, -12, " -12.00"}, {1, 0, 2, "2"}, {4, 0, 0, "   0"}, {4, 1, 100, "****"}};
  std::vector<FieldSpec> fields;
  for (size_t i = 0; i < std::size(cases); ++i)
    fields.push_back({"F" + std::to_string(i), 'N', cases[i].width, cases[i].decimals});
  ASSERT_GT(kit.table_create(dir.file("NUMS.DBF"), fields), 0) << reporter.text();
  kit.table_blank_record();
  for (size_t i = 0; i < std::size(cases); ++i) {
    FieldHandle f = kit.table_field("F" + std::to_string(i));
    kit.table_put_number(f, cases[i].value);
    EXPECT_EQ(kit.table_get_text(f), cases[i].stored) << i;
  }
}

TEST_F(TableRecords, CreateWritesTheStandardLayoutAndAppendsRoundTrip) {
  std::string path = dir.file("GWSTUDY.DBF");
  TableHandle t = kit.table_create(path, {{"player", 'N', 1, 0}, {"RECORD", 'N', 4, 0}});
  ASSERT_GT(t, 0) << reporter.text();
  std::string empty = read_file(path);
  // The 32 bytes of the file header, 32 for each of the two fields, two bytes that close the
  // header and one end byte make 99.
  ASSERT_EQ(empty.size(), 32u + 64 + 2 + 1);
  EXPECT_EQ(empty[0], '\x03');
  EXPECT_EQ(empty.substr(1, 7), std::string("\x7D\x03\x09\0\0\0\0", 7));
  // Both numbers are stored low byte first. Hex 62 is 98, that is 32 + 64 + 2, and a record is one
  // byte for the deletion mark plus the widths 1 and 4.
  EXPECT_EQ(empty.substr(8, 4), std::string("\x62\x00\x06\x00", 4)) << "header 98, record 6";
  // The name was given in lower case and is stored in upper case, filled with zero bytes to 11.
  EXPECT_EQ(empty.substr(32, 11), std::string("PLAYER\0\0\0\0\0", 11));
  EXPECT_EQ(empty[32 + 11], 'N');
  EXPECT_EQ(empty[32 + 16], 1);
  EXPECT_EQ(empty.substr(96), std::string("\x0D\x00\x1A", 3));

  FieldHandle player = kit.table_field("PLAYER");
  FieldHandle record = kit.table_field("RECORD");
  for (int i = 1; i <= 3; ++i) {
    kit.table_blank_record();
    kit.table_put_number(player, i % 2 + 1);
    kit.table_put_number(record, i * 7);
    kit.table_append();
    EXPECT_EQ(kit.table_record_number(), i);
  }
  EXPECT_EQ(kit.table_record_count(), 3);
  kit.table_close();
  std::string bytes = read_file(path);
  // Each record begins with its deletion mark, a blank for a live one, so the first is a blank,
  // the 2 and then 7 right-aligned in four characters. The end byte follows the last record once.
  EXPECT_EQ(bytes.substr(98), std::string(" 2   7 1  14 2  21\x1A"));
  EXPECT_EQ(bytes[4], 3);

  kit.table_open(path);
  std::vector<std::string> rows;
  FieldHandle p2 = kit.table_field("PLAYER");
  FieldHandle r2 = kit.table_field("RECORD");
  for (kit.table_top(); !kit.table_eof(); kit.table_skip(1))
    rows.push_back(kit.table_get_text(p2) + "/" + kit.table_get_text(r2));
  EXPECT_EQ(rows, (std::vector<std::string>{"2/   7", "1/  14", "2/  21"}));
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

// The order matters if writing stops halfway: with the record first, the old count still describes
// a readable table, while a count written first would include a record that is not there.
TEST_F(TableRecords, AppendWritesTheRecordBeforeTheCount) {
  PosixFileSystem posix;
  FaultyFileSystem counting(posix);
  KitOptions o = options();
  o.file_system = &counting;
  TableKit k(reporter, o);
  std::string path = dir.copy_fixture("GWSTUDY.DBF");
  k.table_open(path);
  FieldHandle record = k.table_field("RECORD");
  k.table_blank_record();
  k.table_put_number(record, 9);
  k.table_append();
  ASSERT_EQ(counting.write_log().size(), 2u);
  // The fixture holds 30 records of 6 bytes after a header of 98, so the new record goes to offset
  // 278, over the old end byte. Its 7 bytes bring a new end byte along.
  EXPECT_EQ(counting.write_log()[0].offset, 98u + 30 * 6) << "the record and the end byte";
  EXPECT_EQ(counting.write_log()[0].size, 7u);
  EXPECT_EQ(counting.write_log()[1].offset, 1u) << "then the date and count";
  k.table_close();
  EXPECT_EQ(counting.write_log().size(), 2u) << "nothing left to write at close";
  EXPECT_EQ(read_file(path).size(), 98u + 31 * 6 + 1);
}

// A table written whole under a temporary name keeps its appends and writes
// them in one large write with the count, at the close at the latest; until
// then they read and rewrite as records on disk. A batch that cannot be
// written leaves the count of the records on disk.
TEST_F(TableRecords, BatchedAppendsGoOutInOneWrite) {
  // Runs the same steps twice, the first time with every write succeeding and the second with the
  // batch failing, so the checks up to table_close hold in both cases.
  for (const int fail_at : {0, 1}) {
    PosixFileSystem posix;
    FaultyFileSystem counting(posix);
    // Write 1 is the header and must succeed, or the create itself would fail; write 2 is the
    // batch.
    counting.fail_write_at(fail_at == 0 ? 0 : 2);  // the header, then the batch
    KitOptions o = options();
    o.file_system = &counting;
    RecordingReporter r;
    const std::string path = dir.file(fail_at == 0 ? "BATCH.DBF" : "FAILED.DBF");
    {
      TableKit k(r, o);
      ASSERT_GT(k.table_create(path, {{"ID", 'N', 5, 0}}, TableKit::Appends::kInBatches), 0) << r.text();
      const FieldHandle id = k.table_field("ID");
      for (int i = 1; i <= 1000; ++i) {
        k.table_blank_record();
        k.table_put_number(id, i);
        k.table_append();
      }
      EXPECT_EQ(counting.writes(), 1) << "the header alone so far";
      EXPECT_EQ(k.table_record_count(), 1000);
      k.table_go(500);
      EXPECT_EQ(k.table_get_number(id), 500);
      k.table_put_number(id, 5000);
      // Record 500 is still only in memory, so this must change the waiting batch. Going to record
      // 1 and back replaces the current record's buffer, which proves that 5000 is read from the
      // batch.
      k.table_write_record(500);
      k.table_go(1);
      k.table_go(500);
      EXPECT_EQ(k.table_get_number(id), 5000);
      k.table_close();
    }
    const std::string bytes = read_file(path);
    const size_t header = 32 + 32 + 2;
    if (fail_at == 0) {
      EXPECT_TRUE(r.errors.empty()) << r.text();
      EXPECT_EQ(counting.writes(), 3) << "the header, the records with the end byte, the count";
      ASSERT_EQ(bytes.size(), header + 1000 * 6 + 1);
      // The count is stored low byte first: hex E8 is 232, and 3 times 256 is 768, together 1,000.
      EXPECT_EQ(bytes.substr(4, 4), std::string("\xE8\x03\0\0", 4)) << "1,000 records";
      // Record 500 has 499 records of 6 bytes ahead of it. It goes out with the later value 5000,
      // not the 500 it was appended with.
      EXPECT_EQ(bytes.substr(header + 499 * 6, 6), "  5000");
      EXPECT_EQ(bytes.substr(header + 999 * 6), "  1000\x1A");
    } else {
      // The whole batch fails as one write, so there is one report and not one for each of the
      // 1,000 records.
      ASSERT_EQ(r.errors.size(), 1u) << r.text();
      EXPECT_EQ(r.errors[0].number, kErrorWrite);
      EXPECT_EQ(bytes.substr(4, 4), std::string("\0\0\0\0", 4)) << "no records";
    }
  }
}

TEST_F(TableRecords, WriteRecordRewritesInPlaceAndZeroAppends) {
  std::string path = dir.copy_fixture("GW.DBF");
  kit.table_open(path);
  FieldHandle high = kit.table_field("HIGHSCORE");
  kit.table_go(4);
  kit.table_put_number(high, 999);
  kit.table_write_record(4);
  // Record number 0 appends the buffer as a new record. The buffer still holds record 4 with its
  // changed score, so record 7 becomes a copy of it.
  kit.table_write_record(0);
  EXPECT_EQ(kit.table_record_count(), 7);
  kit.table_go(7);
  EXPECT_EQ(kit.table_get_number(high), 999);
  EXPECT_EQ(strip_trailing_blanks(kit.table_get_text(kit.table_field("TITLE"))), "BANANA");
  // With 7 records in the table, 12 is neither an existing record nor 0, so it is reported and not
  // taken as an append.
  kit.table_write_record(12);
  EXPECT_EQ(reporter.errors.size(), 1u);
  EXPECT_TRUE(reporter.has_detail("Record: 12"));
}

TEST_F(TableRecords, OpenTwiceSelectsTheSameTableAndCloseSelectsTheLastOpened) {
  TableHandle gw = kit.table_open(dir.copy_fixture("GW.DBF"));
  TableHandle quiz = kit.table_open(dir.copy_fixture("QUIZA1.DBF"));
  TableHandle study = kit.table_open(dir.copy_fixture("GWSTUDY.DBF"));
  EXPECT_EQ(kit.table_open(dir.file("gw.dbf")), gw) << "another spelling of an open file";
  EXPECT_EQ(kit.table_open(dir.file("GW")), gw);
  // table_select returns the handle that was selected before, so a caller can restore it later. A
  // handle that is not open leaves the selection alone, and the current one is returned.
  EXPECT_EQ(kit.table_select(quiz), gw);
  EXPECT_EQ(kit.table_select(12345), quiz) << "a handle not open changes nothing";
  EXPECT_EQ(kit.table_selected(), quiz);
  // This closes quiz, the selected table. Of the two still open, study was opened last and becomes
  // the selected one.
  kit.table_close();
  EXPECT_EQ(kit.table_selected(), study);
  kit.table_close_all();
  EXPECT_EQ(kit.table_selected(), 0);
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

// A field handle reads from the table it was obtained from, at that table's own position,
// whichever table is selected. Looking up a name, though, searches the selected table only, so
// TITLE is not found in QUIZA1.
TEST_F(TableRecords, FieldHandlesNameTheirOwnTable) {
  kit.table_open(dir.copy_fixture("GW.DBF"));
  FieldHandle title = kit.table_field("TITLE");
  kit.table_go(5);
  kit.table_open(dir.copy_fixture("QUIZA1.DBF"));
  kit.table_go(1);
  EXPECT_EQ(strip_trailing_blanks(kit.table_get_text(title)), "World Capitals");
  EXPECT_EQ(kit.table_field("TITLE"), -1);
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0].number, kErrorNoField);
}

// Each list breaks one rule. ELEVENCHARS is one character over the ten that a name may have, A and
// a are the same name once in upper case, and 3 decimals in a width of 3 leave no room for the
// point.
TEST_F(TableRecords, CreateRefusesBadFieldLists) {
  struct Case {
    const char* why;
    std::vector<FieldSpec> fields;
  } cases[] = {{"empty", {}},
               {"long name", {{"ELEVENCHARS", 'C', 5, 0}}},
               {"bad type", {{"A", 'X', 5, 0}}},
               {"zero width", {{"A", 'C', 0, 0}}},
               {"twice", {{"A", 'C', 3, 0}, {"a", 'N', 3, 0}}},
               {"decimals", {{"A", 'N', 3, 3}}}};
  for (const auto& c : cases) {
    // The fixture's reporter gathers errors over all the cases, so it is emptied to let each case
    // expect exactly one.
    reporter.errors.clear();
    EXPECT_LT(kit.table_create(dir.file("BAD.DBF"), c.fields), 0) << c.why;
    ASSERT_EQ(reporter.errors.size(), 1u) << c.why;
    EXPECT_EQ(reporter.errors[0].number, kErrorCreate) << c.why;
  }
}

TEST_F(TableRecords, CreateReplacesAnOpenTableAndKeepsTheOldFileName) {
  std::string old_path = dir.copy_fixture("GWSTUDY.DBF", "GwStudy.dbf");
  ::chmod(old_path.c_str(), 0640);
  kit.table_open(old_path);
  // The name differs from the open file's only in case, so it means the same table: the new one
  // takes its place under the old spelling.
  TableHandle t = kit.table_create(dir.file("GWSTUDY.DBF"), {{"PLAYER", 'N', 1, 0}, {"RECORD", 'N', 4, 0}});
  ASSERT_GT(t, 0) << reporter.text();
  EXPECT_EQ(kit.table_record_count(), 0);
  // 98 bytes of header and the end byte: the new table has no records.
  EXPECT_EQ(read_file(old_path).size(), 99u);
  EXPECT_TRUE(read_file(dir.file("GWSTUDY.DBF")).empty()) << "no second file";
  struct stat st;
  ASSERT_EQ(::stat(old_path.c_str(), &st), 0);
  // The permissions set before the create must survive the replacement, even though the contents
  // are all new.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace

namespace {

// A record marked deleted keeps its bytes but its first; the header's date
// is the one given; records outside the table and a table opened for
// reading are refused.
TEST(DbfMarkDeleted, MarksOneRecordAndNothingElse) {
  using namespace xbase;
  xbase_test::ScratchDir dir;
  const std::string path = dir.copy_fixture("GW.DBF");
  const std::string before = xbase_test::read_file(path);
  std::unique_ptr<DbfTable> table;
  ASSERT_TRUE(DbfTable::open(real_disk(), path, true, &table).is_ok());
  table->set_today(xbase_test::test_today());
  // Valid numbers run from 1 to the record count. These three lie just outside and must be refused
  // before anything is written, or the byte comparison below would fail.
  for (int32_t outside : {0, -1, table->record_count() + 1})
    EXPECT_FALSE(table->mark_deleted(outside).is_ok()) << outside;
  ASSERT_TRUE(table->mark_deleted(3).is_ok());
  ASSERT_TRUE(table->flush().is_ok());
  // Two records lie ahead of record 3, so its deletion mark is the first byte after the header and
  // those two.
  const size_t at = static_cast<size_t>(table->header_length() + 2 * table->record_length());
  // Destroys the table object before the file is read again, so the comparison covers whatever its
  // end may write.
  table.reset();
  const std::string after = xbase_test::read_file(path);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (i == at) {
      EXPECT_EQ(after[i], '*');
    } else if (i < 1 || i > 3) {
      // Bytes 1 to 3 hold the header's date, which may change and is checked on its own below;
      // every other byte must be as before.
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(after.substr(1, 3), std::string("\x7d\x03\x09", 3));  // 2025-03-09

  // The false opens the table for reading only, so even record 1, which exists, cannot be marked.
  ASSERT_TRUE(DbfTable::open(real_disk(), path, false, &table).is_ok());
  EXPECT_FALSE(table->mark_deleted(1).is_ok());
}

}  // namespace
