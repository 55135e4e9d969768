/*
 * These tests build a quiz data directory on disk, damage it in one known way, and compare the
 * text of the findings that the checker returns. The fixture makes a good directory with one
 * 20-item quiz; small helpers then rewrite tables through the kit, or change single bytes of the
 * files behind the kit's back. Whole lists are compared in the main test, so the wording, the
 * order and the absence of further findings are all part of the expectation. The indexes matter
 * throughout: a helper either rebuilds an index with its table or leaves it stale on purpose.
 */
#include "quizrules/directory_checker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "quizrules/data_directory.h"
#include "xbase/foreign_dbf.h"
#include "xbase/table_kit.h"
#include "quiz_test_support.h"
#include "quizrules/text_source.h"

namespace {

using quizrules::Finding;
using Rows = std::vector<std::vector<std::string>>;

// Turns an error from the kit into a test failure at the moment it is reported. ADD_FAILURE is not
// fatal, so the code that caused the error keeps running and the findings are still compared.
class QuietReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError& e) override { ADD_FAILURE() << "kit: " << e.text; }
  void report_fatal(const xbase::KitError& e) override { ADD_FAILURE() << "kit: " << e.text; }
};

// Rows are matched to these fields by position: cell 0 is ID, 1 is NAME1, 2 is NAME2, 3 is
// SEQUENCE. Cases that need a longer name or a wider ID spell out their own list, because these
// widths are the ones the checker accepts.
const std::vector<xbase::FieldSpec> kData = {{"ID", 'N', 5, 0}, {"NAME1", 'C', 15, 0}, {"NAME2", 'C', 15, 0}, {"SEQUENCE", 'N', 3, 0}};
const std::vector<xbase::FieldSpec> kClues = {{"ID", 'N', 5, 0}, {"CLUE", 'C', 70, 0}};

// A table made anew through the kit; numeric cells are given as decimal text.
void write_table(const std::string& path, const std::vector<xbase::FieldSpec>& fields, const Rows& rows,
                 const char* index_key = nullptr, const std::string& index_path = "") {
  // The reporter and the disk are declared before the kit that refers to them, so they are
  // destroyed after it.
  QuietReporter reporter;
  quiztest::UnsyncedDisk disk;
  xbase::KitOptions options;
  options.file_system = &disk;
  xbase::TableKit kit(reporter, options);
  kit.table_create(path, fields);
  std::vector<xbase::FieldHandle> handles;
  // Handles are collected in field order, which lets handles[i], fields[i] and row[i] mean the
  // same column below.
  for (const auto& f : fields) handles.push_back(kit.table_field(f.name));
  for (const auto& row : rows) {
    // Blanking first means a row with fewer cells than fields leaves the rest blank instead of
    // repeating the record before it. A row must not have more cells than there are fields.
    kit.table_blank_record();
    for (size_t i = 0; i < row.size(); ++i) {
      if (fields[i].type == 'N')
        kit.table_put_number(handles[i], std::stoi(row[i]));
      else
        kit.table_put_text(handles[i], row[i]);
    }
    kit.table_append();
  }
  // The index is made after the last row, so it covers the whole table. Without a key no index is
  // written, and one already in the directory stays as it was, now describing the old table.
  if (index_key != nullptr) kit.index_create(index_path, index_key);
}

// Gives n items with consecutive IDs: items(15) holds IDs 1 to 15 with the names Name0 to Name14.
// With the default first ID, record number and ID are equal, which the expected texts rely on.
Rows items(int n, int first_id = 1) {
  Rows rows;
  for (int i = 0; i < n; ++i) rows.push_back({std::to_string(first_id + i), "Name" + std::to_string(i), "", "0"});
  return rows;
}

// Lines are grouped by item, in ID order: clues_for(1, 15, 21) gives 21 rows of ID 15, from "Clue
// 0" to "Clue 20".
Rows clues_for(int n, int first_id = 1, int per_item = 1) {
  Rows rows;
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < per_item; ++c) rows.push_back({std::to_string(first_id + i), "Clue " + std::to_string(c)});
  return rows;
}

// Holds one good directory per test. The expected record numbers follow from its layout: 20 items
// and two clue lines each, so the lines of ID n are records 2n-1 and 2n of GOOD4.DBF.
class CheckerTest : public ::testing::Test {
 protected:
  // Also called by hand for each damage case, so it must work again once the directory has been
  // removed, and must give the same dir_ each time.
  void SetUp() override {
    dir_ = scratch_.file("data");
    std::ostringstream err;
    quizrules::DataDirectory dir(dir_, disk_, err, false);
    std::string error;
    ASSERT_TRUE(dir.create(&error)) << error;
    quizrules::Quiz quiz;
    std::vector<quizrules::SourceError> errors;
    ASSERT_TRUE(quizrules::read_text_source("title: Good\nfile: GOOD\nintro:\nHello.\n" +
                                               quiztest::numbered_items(20),
                                           "g.quiz", &quiz, &errors));
    quizrules::AddResult result;
    ASSERT_TRUE(dir.add(quiz, &result, &error)) << error;
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Keeps the checker's own order, so a comparison with a list also fixes the order of the
  // findings.
  std::vector<std::string> findings() {
    std::vector<std::string> out;
    for (const Finding& f : quizrules::check_data_directory(dir_, disk_)) out.push_back(quizrules::describe(f));
    return out;
  }

  // Puts one value into a record of a table, leaving its indexes as they are.
  void put(const std::string& table, int32_t record, const char* field, const std::string& text, bool number) {
    // Only the table is opened in this kit, not its index, so a change to a key field makes the
    // index stale. For numbers the text must be decimal, or std::stoi throws.
    QuietReporter reporter;
    xbase::TableKit kit(reporter);
    kit.table_open(path(table));
    kit.table_go(record);
    if (number)
      kit.table_put_number(kit.table_field(field), std::stoi(text));
    else
      kit.table_put_text(kit.table_field(field), text);
    kit.table_write_record(record);
  }

  // Sets one byte of a file.
  void set_byte(const std::string& file, size_t at, char value) {
    // The whole file is read, changed and written back, so its length stays the same. The offset
    // is not checked and must lie inside the file; the code page cases use 29, the language byte
    // of the table header.
    std::string bytes = quiztest::read_bytes(path(file));
    bytes[at] = value;
    quiztest::write_bytes(path(file), bytes);
  }

  // Sets the deletion mark of a record, leaving the indexes as they are.
  void mark_deleted(const std::string& table, int32_t record) {
    const std::string bytes = quiztest::read_bytes(path(table));
    // Reads a 16-bit number stored low byte first. The casts to unsigned char keep bytes of 0x80
    // and above from being sign-extended into the result.
    const auto u16 = [&](size_t at) {
      return static_cast<size_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    // The header length is at byte 8 and the record length at byte 10; the mark is the first byte
    // of a record. Records count from 1: with a header of 98 bytes and records of 76, the mark of
    // record 4 is at 98 + 3 * 76 = 326.
    set_byte(table, u16(8) + static_cast<size_t>(record - 1) * u16(10), '*');
  }

  quiztest::ScratchDir scratch_;
  std::string dir_;
  quiztest::UnsyncedDisk disk_;
};

// The baseline for the damage cases: since the untouched directory gives no findings, whatever
// they report comes from the damage.
TEST_F(CheckerTest, ADirectoryMadeByTheToolIsClean) { EXPECT_EQ(findings(), std::vector<std::string>{}); }

// Each damage gives exactly the finding that names it.
TEST_F(CheckerTest, EachDamageIsReportedWithItsFileAndRecord) {
  const std::string d = dir_ + "/";
  // The advice that closes the findings about a damaged index. It takes the bare file name; the
  // directory is put in front where it is used.
  const auto delete_index = [](const std::string& index) {
    return index + ": the game uses the index as it stands: delete it and the game builds it again";
  };
  const std::string kConvert = "to convert it, export the quiz from the program that made it as UTF-8 text (CSV) and "
                               "add it again with gridwit-quiz add";
  const auto deleted_first = [](int id) {
    return "the record is deleted, but as the first clue line of ID " + std::to_string(id) +
           " the game shows it; remove it or move it after the item's other lines";
  };
  // The damage runs later, against a directory made anew, while the expected texts are built once,
  // up front, from the path in d.
  struct Case {
    const char* what;
    std::function<void()> damage;
    // The complete list in order; an empty one means the change must be accepted without a
    // finding.
    std::vector<std::string> expected;
  } cases[] = {
      {"no catalogue", [&] { std::filesystem::remove(path("GW.DBF")); },
       {d + "GW.DBF: missing: the game cannot start without its catalogue"}},
      {"no catalogue index", [&] { std::filesystem::remove(path("GW.NTX")); },
       {"warning: " + d + "GW.NTX: missing: the game builds it when the quiz is opened"}},
      {"no data table", [&] { std::filesystem::remove(path("GOOD1.DBF")); },
       {d + "GOOD1.DBF: missing: the game refuses the quiz (\"Data Or Clue File Missing.\")"}},
      {"no clue table", [&] { std::filesystem::remove(path("GOOD4.DBF")); },
       {d + "GOOD4.DBF: missing: the game refuses the quiz (\"Data Or Clue File Missing.\")"}},
      {"no sequence index", [&] { std::filesystem::remove(path("GOOD3.NTX")); },
       {"warning: " + d + "GOOD3.NTX: missing: the game builds it when the quiz is opened"}},
      {"fifteen records",
       [&] {
         // The clue table keeps its 40 lines, so besides the count of items the lines of IDs 16 to
         // 20 are reported as well. They come as one finding per ID, at its first line: ID 16
         // starts at record 31.
         write_table(path("GOOD1.DBF"), kData, items(15), "SEQUENCE", path("GOOD3.NTX"));
       },
       {d + "GOOD1.DBF: has 15 records; the game refuses a quiz of fewer than 16 (\"File Must Contain 16 Or More "
            "Records.\")",
        d + "GOOD4.DBF record 31: clue line of ID 16, which no item of " + d + "GOOD1.DBF has (2 lines)",
        d + "GOOD4.DBF record 33: clue line of ID 17, which no item of " + d + "GOOD1.DBF has (2 lines)",
        d + "GOOD4.DBF record 35: clue line of ID 18, which no item of " + d + "GOOD1.DBF has (2 lines)",
        d + "GOOD4.DBF record 37: clue line of ID 19, which no item of " + d + "GOOD1.DBF has (2 lines)",
        d + "GOOD4.DBF record 39: clue line of ID 20, which no item of " + d + "GOOD1.DBF has (2 lines)"}},
      {"long names and clue lines",
       [&] {
         // Sixteen items are just enough to avoid the finding about too few records. Row indexes
         // count from 0 and records from 1, so rows[2] is reported as record 3.
         Rows rows = items(16);
         rows[2][1] = "Sixteen letters!";
         rows[3][2] = "Seventeen letters";
         // The name fields are made 20 wide so that the table can hold 16 and 17 characters. The
         // expected list shows that the width itself is no finding here, only the texts that are
         // too long.
         write_table(path("GOOD1.DBF"), {{"ID", 'N', 5, 0}, {"NAME1", 'C', 20, 0}, {"NAME2", 'C', 20, 0}, {"SEQUENCE", 'N', 3, 0}},
                     rows, "SEQUENCE", path("GOOD3.NTX"));
         Rows lines = clues_for(16);
         lines[5][1] = std::string(71, 'c');
         write_table(path("GOOD4.DBF"), {{"ID", 'N', 5, 0}, {"CLUE", 'C', 80, 0}}, lines, "ID", path("GOOD5.NTX"));
       },
       {d + "GOOD1.DBF record 3: NAME1 \"Sixteen letters!\" is longer than 15 characters (16)",
        d + "GOOD1.DBF record 4: NAME2 \"Seventeen letters\" is longer than 15 characters (17)",
        d + "GOOD4.DBF record 6: CLUE \"" + std::string(71, 'c') + "\" is longer than 70 characters (71)"}},
      {"clue counts",
       [&] {
         // The record numbers add up as 14 lines for items 1 to 14, then 21 for item 15 (records
         // 15 to 35), then the stray line of ID 99 as record 36.
         Rows lines = clues_for(14);               // items 15 and 16 get none ...
         for (const auto& row : clues_for(1, 15, 21)) lines.push_back(row);  // ... then 15 gets 21
         lines.push_back({"99", "Nobody's"});
         write_table(path("GOOD1.DBF"), kData, items(16), "SEQUENCE", path("GOOD3.NTX"));
         write_table(path("GOOD4.DBF"), kClues, lines, "ID", path("GOOD5.NTX"));
       },
       {d + "GOOD1.DBF record 15: the item has 21 clue lines; the game shows the first 20",
        d + "GOOD1.DBF record 16: the item has no clue lines: no record of " + d + "GOOD4.DBF has its ID 16",
        d + "GOOD4.DBF record 36: clue line of ID 99, which no item of " + d + "GOOD1.DBF has"}},
      {"IDs",
       [&] {
         // Record 1 gets an ID over 32767, and record 2 takes the ID of record 3. That leaves ID 2
         // without an item, so its clue line is reported too.
         Rows rows = items(16);
         rows[0][0] = "40000";
         rows[1][0] = "3";
         // ID is 6 wide here although 40000 would fit in 5; the difference from the clue table is
         // what brings out the finding about widths.
         write_table(path("GOOD1.DBF"), {{"ID", 'N', 6, 0}, {"NAME1", 'C', 15, 0}, {"NAME2", 'C', 15, 0}, {"SEQUENCE", 'N', 3, 0}},
                     rows, "SEQUENCE", path("GOOD3.NTX"));
         Rows lines = clues_for(16);
         // The first clue line follows its item to the new ID, so that record 1 is not also
         // reported as having no clue lines.
         lines[0][0] = "40000";
         write_table(path("GOOD4.DBF"), kClues, lines, "ID", path("GOOD5.NTX"));
       },
       {d + "GOOD1.DBF record 1: ID 40000 is over 32767: the game keeps 16 bits of it",
        d + "GOOD1.DBF record 3: ID 3 is also the ID of record 2: both items show the same clue lines",
        d + "GOOD4.DBF: ID is 5 wide here and 6 wide in GOOD1.DBF: the study sheet needs one width in both",
        d + "GOOD4.DBF record 2: clue line of ID 2, which no item of " + d + "GOOD1.DBF has"}},
      {"answers that clash",
       [&] {
         // An answer is both names together, so both fields are set. Record 5 becomes an exact
         // copy of the answer of record 1, while record 7 matches record 2 except for case, and
         // the two get different warnings.
         put("GOOD1.DBF", 5, "NAME1", "Item1", false);
         put("GOOD1.DBF", 5, "NAME2", "Part1", false);
         put("GOOD1.DBF", 7, "NAME1", "ITEM2", false);
         put("GOOD1.DBF", 7, "NAME2", "PART2", false);
       },
       {"warning: " + d + "GOOD1.DBF record 5: the answer \"Item1 Part1\" is also the answer of record 1: the help "
                          "list shows it once",
        "warning: " + d + "GOOD1.DBF record 7: the answer \"ITEM2 PART2\" differs from \"Item2 Part2\" of record 2 "
                          "only in case: a typed answer is right for both"}},
      {"a stale index",
       [&] { put("GOOD1.DBF", 4, "SEQUENCE", "999", true); },
       {d + "GOOD3.NTX: record 4: key differs from the record", d + delete_index("GOOD3.NTX")}},
      {"a record missing from the index",
       [&] {
         // A kit that has opened the table alone appends the line, so GOOD5.NTX never hears of it.
         // The table had 40 lines, which makes this record 41; it uses ID 1 so that it belongs to
         // an item.
         QuietReporter reporter;
         xbase::TableKit kit(reporter);
         kit.table_open(path("GOOD4.DBF"));
         kit.table_blank_record();
         kit.table_put_number(kit.table_field("ID"), 1);
         kit.table_put_text(kit.table_field("CLUE"), "One more");
         kit.table_append();
       },
       {d + "GOOD5.NTX: record 41: missing from the index", d + delete_index("GOOD5.NTX")}},
      {"a record named twice in the index",
       [&] {
         // Record 2 (a line of ID 1) made record 1 in its entry: child, record,
         // then the numeric key in its index form.
         std::string bytes = quiztest::read_bytes(path("GOOD5.NTX"));
         // The length 9 is needed because the pattern contains zero bytes: four for the record
         // number, low byte first, and five for the key. The literal is in two parts so that the
         // zeros of the key are not read as part of the escape before them.
         const size_t entry = bytes.find(std::string("\x02\0\0\0" "00001", 9));
         ASSERT_NE(entry, std::string::npos);
         // Changing the low byte from 2 to 1 gives two findings at once: record 1 is now named
         // twice and record 2 not at all.
         bytes[entry] = '\x01';
         quiztest::write_bytes(path("GOOD5.NTX"), bytes);
       },
       {d + "GOOD5.NTX: record 1: named 2 times in the index", d + "GOOD5.NTX: record 2: missing from the index",
        d + delete_index("GOOD5.NTX")}},
      {"an index on the wrong key",
       [&] { write_table(path("GOOD1.DBF"), kData, items(20), "ID", path("GOOD3.NTX")); },
       {d + "GOOD3.NTX: its key expression is \"ID\"; the game uses \"SEQUENCE\"", d + delete_index("GOOD3.NTX")}},
      {"a deleted first clue line",
       [&] {
         mark_deleted("GOOD4.DBF", 1);   // the first of ID 1: shown
         mark_deleted("GOOD4.DBF", 4);   // the second of ID 2: passed over
         mark_deleted("GOOD4.DBF", 5);   // both of ID 3: the first shown
         mark_deleted("GOOD4.DBF", 6);
       },
       {"warning: " + d + "GOOD4.DBF record 1: " + deleted_first(1),
        "warning: " + d + "GOOD4.DBF record 5: " + deleted_first(3)}},
      {"a wide character field",
       [&] {
         // The catalogue is about to be replaced by one this index was not built from. Removing it
         // leaves a single, predictable warning about the index.
         std::filesystem::remove(path("GW.NTX"));
         // The bytes are laid out directly because 300 does not fit the one length byte of an
         // ordinary field descriptor. The finding must give the full width, not what remains of it
         // in one byte.
         quiztest::write_bytes(path("GW.DBF"), foreign_dbf::table_bytes({{"TITLE", 'C', 300}, {"FILENAME", 'C', 8},
                                                                         {"NEXT_ITEM", 'N', 5}, {"HIGHSCORE", 'N', 5}},
                                                                        {{{"Good", "GOOD", "0", "0"}}}));
       },
       {d + "GW.DBF: TITLE is 300 wide; the game takes 30 characters at most",
        "warning: " + d + "GW.NTX: missing: the game builds it when the quiz is opened"}},
      {"another code page",
       [&] { set_byte("GOOD1.DBF", 29, '\x03'); },
       {"warning: " + d + "GOOD1.DBF: marked as code page 1252 (language byte 0x03); the game shows its text as "
                          "code page 437: " + kConvert}},
      {"code page 437 marked", [&] { set_byte("GOOD1.DBF", 29, '\x1B'); }, {}},
      {"UTF-8 text",
       [&] {
         put("GOOD1.DBF", 3, "NAME1", "Caf\xC3\xA9", false);
         // The last literal is split because f is a hexadecimal digit and would otherwise be taken
         // into the escape before it. A table gets one warning, at its first such record, with a
         // count: records 7 and 9 make 2.
         put("GOOD4.DBF", 7, "CLUE", "Na\xC3\xAFve \xE2\x80\x94 na\xC3\xAF" "f", false);
         put("GOOD4.DBF", 9, "CLUE", "\xE2\x82\xAC 5", false);
         // A lone 0x82 cannot start a UTF-8 sequence, so this record must stay out of the count.
         put("GOOD4.DBF", 11, "CLUE", "\x82t\x82 in code page 437", false);  // not UTF-8
       },
       {"warning: " + d + "GOOD1.DBF record 3: character fields hold UTF-8 text (1 record from here on); the game "
                          "shows it as code page 437: " + kConvert,
        "warning: " + d + "GOOD4.DBF record 7: character fields hold UTF-8 text (2 records from here on); the game "
                          "shows it as code page 437: " + kConvert}},
      {"a catalogue record out of bounds",
       [&] {
         // The quiz has 20 items, so 21 is the first number past the end. Neither field is part of
         // the index key, so no index finding follows.
         put("GW.DBF", 1, "NEXT_ITEM", "21", true);
         put("GW.DBF", 1, "HIGHSCORE", "40000", true);
       },
       {d + "GW.DBF record 1: HIGHSCORE 40000 does not fit 16 bits",
        d + "GW.DBF record 1: NEXT_ITEM 21 names no record of " + d + "GOOD1.DBF (it has 20)"}},
      {"catalogue names and titles",
       [&] {
         // The fields are wider than allowed so that the overlong title and file name can be
         // stored at all; the widths are then findings of their own. The file name "good" clashes
         // with "GOOD" because names are compared without regard to case. Record 5 is blank in
         // both fields and gets a finding for each.
         write_table(path("GW.DBF"), {{"TITLE", 'C', 40, 0}, {"FILENAME", 'C', 12, 0}, {"NEXT_ITEM", 'N', 5, 0}, {"HIGHSCORE", 'N', 5, 0}},
                     {{std::string(31, 'T'), "GOOD", "0", "0"}, {"Two", "NINECHARS", "0", "0"}, {"Three", "../x", "0", "0"},
                      {"Four", "good", "0", "0"}, {"", "", "0", "0"}},
                     "UPPER(TITLE)", path("GW.NTX"));
       },
       {d + "GW.DBF: TITLE is 40 wide; the game takes 30 characters at most",
        d + "GW.DBF: FILENAME is 12 wide; the game takes 8 characters at most",
        d + "GW.DBF record 1: TITLE \"" + std::string(31, 'T') + "\" is longer than 30 characters (31)",
        d + "GW.DBF record 2: FILENAME \"NINECHARS\" is longer than 8 characters (9)",
        d + "GW.DBF record 3: FILENAME \"../x\" must be 1 to 8 letters, digits or _",
        d + "GW.DBF record 4: FILENAME good is also the file name of record 1",
        "warning: " + d + "GW.DBF record 5: the title is blank: the quiz menu shows an empty entry",
        d + "GW.DBF record 5: FILENAME \"\" must be 1 to 8 letters, digits or _"}},
      {"a deleted item",
       [&] {
         QuietReporter reporter;
         xbase::TableKit kit(reporter);
         kit.table_open(path("GOOD1.DBF"));
         kit.table_go(20);
         // Copies the record while the table is open, since its text is needed after the close to
         // find the record in the file.
         std::string record(kit.record_buffer());
         record[0] = '*';
         kit.table_close();
         std::string bytes = quiztest::read_bytes(path("GOOD1.DBF"));
         // The search leaves out the first byte, which is the deletion mark, so a match starts one
         // byte after the mark; hence the -1. The ID in the text makes the match unique to record
         // 20.
         bytes.replace(bytes.find(record.substr(1)) - 1, 1, "*");
         quiztest::write_bytes(path("GOOD1.DBF"), bytes);
       },
       {"warning: " + d + "GOOD4.DBF record 39: clue line of ID 20, whose item in " + d +
        "GOOD1.DBF is deleted (2 lines)"}},
      {"fields of the wrong kind",
       [&] {
         // No index is written, so GOOD5.NTX still describes the old table, and items 2 to 20 have
         // no lines. Neither is expected as a finding: the wrong field type is the one thing
         // reported.
         write_table(path("GOOD4.DBF"), {{"ID", 'C', 5, 0}, {"CLUE", 'C', 70, 0}}, {{"1", "x"}});
       },
       {d + "GOOD4.DBF: ID must be numeric without decimals (type N), not type C"}},
      {"a float field",
       [&] {
         // The table bytes are built directly here, with a field of type F, instead of through the
         // kit.
         quiztest::write_bytes(path("GOOD4.DBF"),
                               foreign_dbf::table_bytes({{"ID", 'F', 5}, {"CLUE", 'C', 70}}, {{{"1", "x"}}}));
       },
       {d + "GOOD4.DBF: ID must be numeric without decimals (type N), not type F"}},
      {"decimals",
       [&] {
         // The type is right this time and only the decimal place is wrong, so the message ends
         // without naming a type.
         write_table(path("GOOD4.DBF"), {{"ID", 'N', 5, 1}, {"CLUE", 'C', 70, 0}}, {{"1", "x"}});
       },
       {d + "GOOD4.DBF: ID must be numeric without decimals"}},
      {"an intro too long for its window",
       [&] { quiztest::write_bytes(path("GOOD.TXT"), std::string(600, 'w') + "\r\n"); },
       {"warning: " + d + "GOOD.TXT: longer than the 8 lines of 50 characters that the game shows; the rest is not "
                          "shown"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_);  // a fresh, good directory each time
    // Rebuilds the good directory just removed, so no damage carries over from one case to the
    // next.
    SetUp();
    c.damage();
    // A mismatch does not stop the loop; the label tells which case failed.
    EXPECT_EQ(findings(), c.expected) << c.what;
  }
}

// Goes one past two limits at once: 10000 items against 9999, and 101 quizzes against 100.
TEST_F(CheckerTest, LimitsOfCountsAreReported) {
  write_table(path("GOOD1.DBF"), kData, items(10000), "SEQUENCE", path("GOOD3.NTX"));
  // One clue line for each item keeps the tables consistent, so there are no 10000 findings about
  // items without lines.
  write_table(path("GOOD4.DBF"), kClues, clues_for(10000), "ID", path("GOOD5.NTX"));
  Rows quizzes = {{"Good", "GOOD", "0", "0"}};
  // X0 to X99 exist in the catalogue alone, so their missing tables add many more findings. That
  // is why this test looks for two texts instead of comparing the whole list.
  for (int i = 0; i < 100; ++i) quizzes.push_back({"Extra " + std::to_string(i), "X" + std::to_string(i), "0", "0"});
  write_table(path("GW.DBF"), {{"TITLE", 'C', 30, 0}, {"FILENAME", 'C', 8, 0}, {"NEXT_ITEM", 'N', 5, 0}, {"HIGHSCORE", 'N', 5, 0}},
              quizzes, "UPPER(TITLE)", path("GW.NTX"));
  std::vector<std::string> found = findings();
  const std::string d = dir_ + "/";
  // Must be fatal, because found[0] is read next.
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0], d + "GW.DBF: holds 101 quizzes; the game shows the first 100 in title order");
  // Searched for instead of indexed, since its place depends on the findings about the other
  // quizzes.
  EXPECT_NE(std::find(found.begin(), found.end(), d + "GOOD1.DBF: has 10000 records; the study table records 9999 at most"),
            found.end());
}

}  // namespace
