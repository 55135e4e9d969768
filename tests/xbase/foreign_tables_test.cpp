// Tables as other xBase programs write them: wide character fields, names
// padded with blanks, other version bytes with memo fields.
#include <gtest/gtest.h>

#include "xbase/dbf_table.h"
#include "xbase/kit_errors.h"
#include "xbase/table_kit.h"
#include "foreign_dbf.h"
#include "test_support.h"

namespace {

using namespace xbase;
using namespace xbase_test;
using foreign_dbf::Field;
using foreign_dbf::Layout;
using foreign_dbf::Row;

// The text is 31 + 250 + 11 = 292 characters long. Its ending lies beyond column 255, so a reader
// that cut the width to one byte would lose it.
const std::string kLongClue = "A clue of three hundred columns" + std::string(250, '.') + "ending here";

// ID, then a C(300) clue, then the fields after it.
const std::vector<Field> kWideFields = {{"ID", 'N', 5}, {"CLUE", 'C', 300}, {"NAME", 'C', 10}, {"SEQUENCE", 'N', 3}};
const std::vector<Row> kWideRows = {{{"7", kLongClue, "Seven", "0"}}, {{"3", "Short", "Three", "0"}}};

// Each test gets its own scratch folder, reporter and kit. Tests that loop over cases make further
// kits of their own, so that one case's errors and open files don't reach the next.
class ForeignTables : public ::testing::Test {
 protected:
  ForeignTables() : kit(reporter, options()) {}
  // This is static because it runs while the kit is being constructed. It hands the kit test_today
  // as its source of the date.
  static KitOptions options() {
    KitOptions o;
    o.today = test_today;
    return o;
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = dir.file(name);
    write_file(path, bytes);
    return path;
  }
  // The order of these members matters: the kit uses the reporter, so the reporter must be built
  // before it and destroyed after it.
  ScratchDir dir;
  RecordingReporter reporter;
  TableKit kit;
};

TEST_F(ForeignTables, WideCharacterFieldsAreReadAtTheirWidthAndTheLaterFieldsInPlace) {
  const std::string path = write("WIDE.DBF", foreign_dbf::table_bytes(kWideFields, kWideRows));
  const TableHandle t = kit.table_open(path);
  ASSERT_GT(t, 0) << reporter.text();
  const DbfTable& dbf = *kit.table_file(t);
  ASSERT_EQ(dbf.fields().size(), 4u);
  EXPECT_EQ(dbf.fields()[1].width, 300);
  // The byte for decimals holds 1 here, the high byte of 300 (1 * 256 + 44). It has been used up
  // as part of the width and must not show as decimals too.
  EXPECT_EQ(dbf.fields()[1].decimals, 0);
  // The deletion byte, ID and CLUE come before it: 1 + 5 + 300 = 306. With CLUE read as 44 wide,
  // NAME would start at 50, in the middle of the clue.
  EXPECT_EQ(dbf.fields()[2].offset, 306);
  const FieldHandle clue = kit.table_field("CLUE"), name = kit.table_field("NAME"),
                    sequence = kit.table_field("SEQUENCE");
  kit.table_go(1);
  EXPECT_EQ(strip_trailing_blanks(kit.table_get_text(clue)), kLongClue);
  EXPECT_EQ(strip_trailing_blanks(kit.table_get_text(name)), "Seven");

  // A number written after the wide field lands in its own field.
  kit.table_put_number(sequence, 42);
  kit.table_write_record(1);
  // An index on a field after it holds the records' own keys.
  kit.index_create(dir.file("WIDE.NTX"), "NAME");
  // The key is padded to the 10 columns of NAME, as the field itself is stored.
  EXPECT_EQ(kit.table_seek_text("Seven     "), kSeekFound);
  EXPECT_EQ(kit.table_record_number(), 1);
  EXPECT_EQ(kit.table_get_number(sequence), 42);
  EXPECT_EQ(strip_trailing_blanks(kit.table_get_text(clue)), kLongClue);
  kit.table_close_all();
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();

  const std::string bytes = read_file(path);
  // The header takes 32 bytes, the four descriptors 32 each and the end mark one, so the first
  // record starts at byte 161.
  const size_t record1 = 32 + 4 * 32 + 1;
  EXPECT_EQ(bytes.substr(record1 + 6, kLongClue.size()), kLongClue);
  // SEQUENCE follows NAME at 306 + 10 = 316, and the number is right-aligned in its three columns.
  EXPECT_EQ(bytes.substr(record1 + 316, 3), " 42");
}

// The record length in the header decides between the two readings of a C width. If neither sum
// matches it, the table is refused instead of being read with shifted fields.
TEST_F(ForeignTables, TheWidthIsTheReadingThatAddsUpToTheRecordLength) {
  struct Case {
    const char* what;
    std::vector<Field> fields;
    Layout layout;
    int clue_width;  // 0: refused as damaged
  };
  Layout low_byte_only;
  // Both readings now give 44, as the second byte is 0, and 1 + 5 + 44 + 10 + 3 = 63 is not 319.
  low_byte_only.wide_widths_in_two_bytes = false;  // 300 stored as 44, record length still 319
  Layout short_record;
  // The fields add up to 319 with the wide reading and 63 with the narrow one, so 100 fits
  // neither.
  short_record.record_length = 100;
  const Case cases[] = {
      {"high byte in the decimals byte", kWideFields, {}, 300},
      // A stray decimals byte on a C field that adds up as one byte stays unread.
      {"decimals byte on a narrow field",
       {{"ID", 'N', 5}, {"CLUE", 'C', 44, 1}, {"NAME", 'C', 10}, {"SEQUENCE", 'N', 3}}, {}, 44},
      {"adds up neither way", kWideFields, low_byte_only, 0},
      {"record length of neither", kWideFields, short_record, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingReporter r;
    TableKit k(r);
    // The tables have no rows, since the header alone settles the widths.
    const std::string path = write("CASE.DBF", foreign_dbf::table_bytes(c.fields, {}, c.layout));
    const TableHandle t = k.table_open(path);
    if (c.clue_width == 0) {
      EXPECT_LT(t, 0);
      ASSERT_EQ(r.errors.size(), 1u);
      EXPECT_EQ(r.errors[0].number, kErrorCorruptTable);
      continue;
    }
    ASSERT_GT(t, 0) << r.text();
    EXPECT_EQ(k.table_file(t)->fields()[1].width, c.clue_width);
  }
}

TEST_F(ForeignTables, NamesPaddedWithBlanksAreFoundByTheirName) {
  Layout padded;
  // "ID" is now followed by nine blanks instead of zero bytes in its 11-byte name, and they must
  // not count as part of the name.
  padded.blank_padded_names = true;
  const std::string path = write("PADDED.DBF", foreign_dbf::table_bytes(
                                                   {{"ID", 'N', 5}, {"NAME1", 'C', 15}},
                                                   {{{"12", "Caesar"}}}, padded));
  ASSERT_GT(kit.table_open(path), 0) << reporter.text();
  EXPECT_TRUE(kit.table_has_field("name1"));
  const FieldHandle id = kit.table_field("ID"), name1 = kit.table_field("NAME1");
  kit.table_go(1);
  EXPECT_EQ(kit.table_get_number(id), 12);
  EXPECT_EQ(strip_trailing_blanks(kit.table_get_text(name1)), "Caesar");
  EXPECT_EQ(kit.table_file(kit.table_selected())->fields()[1].name, "NAME1");
  // Asking for a field that isn't there is a plain question: it answers false and, as the next
  // check shows, reports no error.
  EXPECT_FALSE(kit.table_has_field("NAME2"));
  EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
}

// Memo tables of dBASE III, dBASE IV and FoxPro 2 are read as they are; a
// write keeps their version byte and every memo pointer.
TEST_F(ForeignTables, MemoTablesKeepTheirVersionByteAndMemoPointers) {
  // The memo pointer is text, right-aligned in 10 columns. The test makes no memo file, so the
  // table has to open without one.
  const std::vector<Field> fields = {{"ID", 'N', 5}, {"NOTES", 'M', 10}, {"SEQUENCE", 'N', 3}};
  for (unsigned char version : {uint8_t{0x83}, uint8_t{0x8B}, uint8_t{0xF5}}) {
    SCOPED_TRACE(static_cast<int>(version));
    Layout layout;
    layout.version = version;
    const std::string path =
        write("MEMO.DBF", foreign_dbf::table_bytes(fields, {{{"1", "         7", "0"}}, {{"2", "        12", "0"}}},
                                                   layout));
    const std::string before = read_file(path);
    {
      // The kit lives in this block so that it is gone, with its table closed, before the file is
      // read back.
      TableKit k(reporter, options());
      ASSERT_GT(k.table_open(path), 0) << reporter.text();
      const FieldHandle sequence = k.table_field("SEQUENCE");
      // No explicit write follows the change, so moving to the next record has to save it. The
      // values become 501 and 502.
      for (k.table_top(); !k.table_eof(); k.table_skip(1)) k.table_put_number(sequence, 500 + k.table_record_number());
    }
    EXPECT_TRUE(reporter.errors.empty()) << reporter.text();
    const std::string after = read_file(path);
    ASSERT_EQ(after.size(), before.size());
    // Only the date and the two SEQUENCE values change (records of 19 bytes
    // from byte 129, SEQUENCE at 16 in the record).
    std::string expected = before;
    expected.replace(129 + 16, 3, "501").replace(129 + 19 + 16, 3, "502");
    EXPECT_EQ(static_cast<unsigned char>(after[0]), version);
    // The comparison starts at byte 4 to pass over the version byte, checked above, and the three
    // date bytes, which a write may change.
    EXPECT_EQ(after.substr(4), expected.substr(4));
  }
}

TEST_F(ForeignTables, OtherFormatsAreRefusedNamingTheirVersionByte) {
  const struct {
    unsigned char version;
    const char* detail;
  } cases[] = {
      {0x30, "version byte 0x30 (Visual FoxPro)"},
      {0x31, "version byte 0x31 (Visual FoxPro)"},
      {0x04, "version byte 0x04 (dBASE 7)"},
      {0x8C, "version byte 0x8C (dBASE 7)"},
      {0x45, "version byte 0x45"},
  };
  // Each table is well formed apart from its version byte, so that byte alone must cause the
  // refusal. A version without a known name, such as 0x45, is reported by its number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    RecordingReporter r;
    TableKit k(r);
    Layout layout;
    layout.version = c.version;
    const std::string path = write("OTHER.DBF", foreign_dbf::table_bytes({{"ID", 'N', 5}}, {{{"1"}}}, layout));
    EXPECT_LT(k.table_open(path), 0);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].number, kErrorUnsupportedTable);
    EXPECT_EQ(r.errors[0].text, "Table format not supported");
    EXPECT_EQ(r.errors[0].details, (std::vector<std::string>{path, c.detail}));
  }
}

}  // namespace
