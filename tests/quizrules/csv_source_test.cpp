/*
 * Checks how CSV bytes become a quiz. parse_csv splits the text into cells that know their line,
 * read_csv_items finds the encoding, the separator and a header row, and read_csv_source applies
 * the limits of a quiz and puts its texts into code page 437. Several tests are tables of cases,
 * each printing its input or message when it fails. Errors, notes and warnings are compared as the
 * text describe makes of them, so their wording and line numbers are fixed here too. The last test
 * sends a quiz out through write_csv_source and reads it back.
 */
#include "quizrules/csv_source.h"

#include <gtest/gtest.h>

#include "quizrules/source_writer.h"

namespace {

using quizrules::CsvCell;
using quizrules::SourceError;

// Drops the line number of each cell, so that whole tables of rows can be compared with plain
// string lists; the line numbers have a test of their own below.
std::vector<std::vector<std::string>> texts_of(const std::vector<std::vector<CsvCell>>& rows) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : rows) {
    out.emplace_back();
    for (const CsvCell& c : row) out.back().push_back(c.text);
  }
  return out;
}

// The cases cover both line endings, a last row without one, a byte-order mark that must not end
// up in the first cell, doubled quotes, a line break inside quotes, and blanks around a quoted
// cell, which are dropped. Rows keep their own lengths: a,b,c then d,e gives three cells and two.
// A trailing comma makes one more empty cell, so "a,," is three cells, and a line with nothing on
// it is a row of one empty cell. The byte-order mark is a literal of its own because the "a" after
// it would otherwise be read as part of the hex escape.
TEST(CsvParse, QuotingAsSpreadsheetsWriteIt) {
  struct Case {
    std::string input;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"a,b,c\r\nd,e\r\n", {{"a", "b", "c"}, {"d", "e"}}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"\xEF\xBB\xBF" "a,b\n", {{"a", "b"}}},
      {"\"a,b\",\"say \"\"hi\"\"\",\"\"\n", {{"a,b", "say \"hi\"", ""}}},
      {"\"two\nlines\",x\n", {{"two\nlines", "x"}}},
      {"a,,\n", {{"a", "", ""}}},
      {" \"padded\" ,b\n", {{"padded", "b"}}},
      {"\n", {{""}}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<CsvCell>> rows;
    std::vector<SourceError> errors;
    ASSERT_TRUE(quizrules::parse_csv(c.input, "q.csv", &rows, &errors)) << c.input;
    EXPECT_EQ(texts_of(rows), c.rows) << c.input;
  }
}

TEST(CsvParse, CellsKnowTheirLine) {
  std::vector<std::vector<CsvCell>> rows;
  std::vector<SourceError> errors;
  ASSERT_TRUE(quizrules::parse_csv("a\n\"b\nc\",d\ne\n", "q.csv", &rows, &errors));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0].line, 2);
  EXPECT_EQ(rows[1][1].line, 3);
  EXPECT_EQ(rows[2][0].line, 4);
}

TEST(CsvParse, BadQuotingNamesItsLine) {
  struct Case {
    std::string input;
    std::string message;
  } cases[] = {
      {"a\nb,\"open\n\n", "q.csv:2: a quoted cell is not closed"},
      {"a\n\"x\"y,b\n", "q.csv:2: text after the closing quote of a cell"},
      {"a\nab\"c\n", "q.csv:2: a quote inside a cell that does not start with one (quote the whole cell)"},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<CsvCell>> rows;
    std::vector<SourceError> errors;
    EXPECT_FALSE(quizrules::parse_csv(c.input, "q.csv", &rows, &errors));
    ASSERT_EQ(errors.size(), 1u) << c.input;
    EXPECT_EQ(quizrules::describe(errors[0]), c.message);
  }
}

// Filler rows of two answer parts and two clues, numbered from 1, with the line endings of a
// spreadsheet. Tests add them to their own rows to reach the 16 items a quiz needs.
std::string csv_items(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "Item" + std::to_string(i) + ",Part,clue one,clue two\r\n";
  return out;
}

TEST(CsvSource, RowsBecomeItems) {
  quizrules::CsvQuizOptions options{"  Capitals ", "CAPS", {"An intro."}};
  std::string csv = "\xEF\xBB\xBF\"Buenos\",\"Aires\",\"On the River Plate, in the south.\",,\"Capital of Argentina\",,\r\n"
                    ",,,\r\n"
                    "Z\xC3\xBCrich,,\"A \"\"city\"\"\"\r\n" +
                    csv_items(14);
  quizrules::Quiz quiz;
  std::vector<SourceError> errors;
  ASSERT_TRUE(quizrules::read_csv_source(csv, "q.csv", options, &quiz, &errors))
      << (errors.empty() ? "" : quizrules::describe(errors[0]));
  EXPECT_EQ(quiz.title, "Capitals");
  EXPECT_EQ(quiz.file_name, "CAPS");
  EXPECT_EQ(quiz.intro, std::vector<std::string>{"An intro."});
  ASSERT_EQ(quiz.items.size(), 16u);
  EXPECT_EQ(quiz.items[0].name1, "Buenos");
  EXPECT_EQ(quiz.items[0].name2, "Aires");
  EXPECT_EQ(quiz.items[0].clues,
            (std::vector<std::string>{"On the River Plate, in the south.", "Capital of Argentina"}));
  // The two UTF-8 bytes of the u with a diaeresis have become the one byte 0x81, its place in code
  // page 437.
  EXPECT_EQ(quiz.items[1].name1, "Z\x81rich");
  EXPECT_EQ(quiz.items[1].place.line, 3);
  EXPECT_EQ(quiz.items[1].clues, std::vector<std::string>{"A \"city\""});
}

TEST(CsvSource, LimitsGiveTheirMessages) {
  const std::string good = csv_items(16);
  struct Case {
    std::string title, file, csv, message;
  } cases[] = {
      {"T", "F", csv_items(15), "q.csv: a quiz needs at least 16 items; this one has 15"},
      {std::string(31, 't'), "F", good, "--title: the title is longer than 30 characters (31)"},
      {"T", "A-B", good, "--file: the file name \"A-B\" must be 1 to 8 letters, digits or _"},
      {"T", "F", "Sixteen letters!,x,clue\n" + good, "q.csv:1: the first answer part \"Sixteen letters!\" is longer than 15 characters (16)"},
      {"T", "F", "a,b\n" + good, "q.csv:1: the item has no clue lines"},
      {"T", "F", "a,b,\xF0\x9F\x98\x80\n" + good,
       "q.csv:1: \"\xF0\x9F\x98\x80\" (U+1F600) has no form in code page 437, which the game shows; change it"},
      {"T", "F", "x,\"a\x01" "b\",c\n" + good, "q.csv:1: the control character U+0001 has no place in a quiz"},
      {"T", "F", "a,b," + std::string(71, 'c') + "\n" + good, "q.csv:1: the clue line is longer than 70 characters (71)"},
  };
  for (const Case& c : cases) {
    quizrules::CsvQuizOptions options{c.title, c.file, {}};
    quizrules::Quiz quiz;
    std::vector<SourceError> errors;
    EXPECT_FALSE(quizrules::read_csv_source(c.csv, "q.csv", options, &quiz, &errors)) << c.message;
    ASSERT_FALSE(errors.empty()) << c.message;
    // Only the first error is compared; a case may have more behind it.
    EXPECT_EQ(quizrules::describe(errors[0]), c.message);
  }
}

}  // namespace

namespace {

quizrules::SpreadsheetItems items_of(const std::string& bytes) {
  quizrules::SpreadsheetItems sheet;
  std::vector<SourceError> errors;
  EXPECT_TRUE(quizrules::read_csv_items(bytes, "q.csv", &sheet, &errors))
      << (errors.empty() ? "" : quizrules::describe(errors[0]));
  return sheet;
}

// Gives the first item as one flat list, both answer parts and then the clues. With no items it
// gives an empty list, so the comparison fails with a message instead of reading past the end.
std::vector<std::string> first_row(const quizrules::SpreadsheetItems& sheet) {
  if (sheet.items.empty()) return {};
  const quizrules::SpreadsheetItem& item = sheet.items[0];
  std::vector<std::string> out = {item.name1, item.name2};
  out.insert(out.end(), item.clues.begin(), item.clues.end());
  return out;
}

// Files as spreadsheets save them in many settings: each encoding and
// separator found, each header row of column names skipped.
TEST(SheetReader, FindsTheEncodingTheSeparatorAndTheHeaderRow) {
  // Built by giving each Latin-1 byte a zero high byte, which is right because the first 256 code
  // points of Unicode are those of Latin-1: 0xDF becomes the code unit U+00DF.
  std::string utf16 = "\xFF\xFE";  // little-endian, as spreadsheets save "Unicode text"
  for (char c : std::string("Gau\xDF,,Maths\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  struct Case {
    std::string bytes;
    std::string encoding;
    char separator;
    bool header;
    std::vector<std::string> row;
  } cases[] = {
      {"\xEF\xBB\xBF" "Gau\xC3\x9F,,Maths\n", "UTF-8 with a byte-order mark", ',', false, {"Gau\xC3\x9F", "", "Maths"}},
      {"Ram\xC3\xB3n,,Poet\n", "UTF-8", ',', false, {"Ram\xC3\xB3n", "", "Poet"}},
      {"Ram\xF3n;;Poet\x85\nGau\xDF;;Maths\n", "Windows-1252", ';', false,
       {"Ram\xC3\xB3n", "", "Poet\xE2\x80\xA6"}},
      {utf16, "UTF-16", ',', false, {"Gau\xC3\x9F", "", "Maths"}},
      // Commas in the texts, unquoted, do not make them the separator.
      {"Paris;;On the Seine, in the north\nRome;;Seven hills\n", "UTF-8", ';', false,
       {"Paris", "", "On the Seine, in the north"}},
      {"Paris\t\tOn the Seine, in the north; a clue\nRome\t\tHills\n", "UTF-8", '\t', false,
       {"Paris", "", "On the Seine, in the north; a clue"}},
      {"Answer part 1,Answer part 2,Clue 1,Clue 2\nParis,,Seine\n", "UTF-8", ',', true, {"Paris", "", "Seine"}},
      {"name1;name2;clue;clue\n\nParis;;Seine\n", "UTF-8", ';', true, {"Paris", "", "Seine"}},
      {"ANSWER,,CLUES\nParis,,Seine\n", "UTF-8", ',', true, {"Paris", "", "Seine"}},
      // A first row of data is an item.
      {"Answer,,A word that replies\nParis,,Seine\n", "UTF-8", ',', false, {"Answer", "", "A word that replies"}},
  };
  // The texts are expected in UTF-8 whatever the bytes came in; the change to code page 437
  // belongs to read_csv_source. The Windows-1252 case holds 0xF3 followed by a plain letter, which
  // cannot be UTF-8, and its 0x85 must come out as an ellipsis. Where a header is found the first
  // item is the row after it, past an empty row if there is one.
  for (const Case& c : cases) {
    const quizrules::SpreadsheetItems sheet = items_of(c.bytes);
    EXPECT_EQ(sheet.encoding, c.encoding) << c.bytes;
    EXPECT_EQ(sheet.separator, c.separator) << c.bytes;
    EXPECT_EQ(sheet.header, c.header) << c.bytes;
    EXPECT_EQ(first_row(sheet), c.row) << c.bytes;
  }
}

// A line break in a cell is never a lost cell: a clue cell's lines become
// clue lines, an answer's line break a blank, each said.
TEST(SheetReader, LineBreaksInCellsAreTakenAsTheFieldAllows) {
  const quizrules::SpreadsheetItems sheet = items_of("\"Marie\nCurie\",,\"Two prizes\r\nRadium\n\nPolonium\",Paris\n");
  EXPECT_EQ(first_row(sheet), (std::vector<std::string>{"Marie Curie", "", "Two prizes", "Radium", "Polonium", "Paris"}));
  EXPECT_EQ(sheet.items[0].clue_lines, (std::vector<int>{2, 3, 5, 5}));
  std::vector<std::string> notes;
  for (const SourceError& n : sheet.notes) notes.push_back(quizrules::describe(n));
  EXPECT_EQ(notes, (std::vector<std::string>{"q.csv:1: a line break in the answer became a blank",
                                             "q.csv:2: a cell of 3 lines became 3 clue lines"}));
}

// Characters code page 437 lacks become their nearest form there, each
// change a warning at its line; what has none stops the add.
TEST(SheetReader, CharactersOutsideCodePage437AreMappedAndSaid) {
  std::string csv = "Erd\xC5\x91s,,\xE2\x80\x9CThe Book\xE2\x80\x9D \xE2\x80\x93 it\xE2\x80\x99s all\xE2\x80\xA6\n"
                    "Jo\xC3\xA3o,\xC5\x81\xC3\xB3""d\xC5\xBA,Costs 5\xC2\xA0\xE2\x82\xAC\n";
  // Fourteen plain rows bring the two under test to the 16 a quiz needs.
  for (int i = 0; i < 14; ++i) csv += "Item" + std::to_string(i) + ",,A clue\n";
  quizrules::Quiz quiz;
  std::vector<SourceError> errors, warnings;
  ASSERT_TRUE(quizrules::read_csv_source(csv, "q.csv", {"T", "T", {}}, &quiz, &errors, &warnings))
      << quizrules::describe(errors[0]);
  EXPECT_EQ(quiz.items[0].name1, "Erd\x94s");  // o with a diaeresis
  EXPECT_EQ(quiz.items[0].clues[0], "\"The Book\" - it's all...");
  EXPECT_EQ(quiz.items[1].name1, "Joao");
  EXPECT_EQ(quiz.items[1].name2, "L\xA2" "dz");
  EXPECT_EQ(quiz.items[1].clues[0], "Costs 5 EUR");
  std::vector<std::string> said;
  for (const SourceError& w : warnings) said.push_back(quizrules::describe(w));
  // The warnings come in the order of the text and show the characters in UTF-8, though the quiz
  // itself is in code page 437. The accented o in the second answer part has a place there (0xA2),
  // so it is kept and no warning speaks of it.
  EXPECT_EQ(said, (std::vector<std::string>{
                      "q.csv:1: \xC5\x91 became \xC3\xB6",
                      "q.csv:1: \xE2\x80\x9C became \"", "q.csv:1: \xE2\x80\x9D became \"",
                      "q.csv:1: \xE2\x80\x93 became -", "q.csv:1: \xE2\x80\x99 became '",
                      "q.csv:1: \xE2\x80\xA6 became ...", "q.csv:2: \xC3\xA3 became a", "q.csv:2: \xC5\x81 became L",
                      "q.csv:2: \xC5\xBA became z", "q.csv:2: a no-break space became a blank",
                      "q.csv:2: \xE2\x82\xAC became EUR"}));
}

// An exported cell that a spreadsheet would run as a formula is written as
// text, and reads back as it was.
TEST(SheetReader, FormulaCellsAreWrittenAsTextAndReadBack) {
  quizrules::Quiz quiz;
  for (int i = 0; i < 16; ++i) quiz.items.push_back({"Item" + std::to_string(i), "", {"Plain"}, {}, {}});
  const std::vector<std::string> clues = {"=HYPERLINK(\"http://x.example\",\"click\")", "+1", "-5 degrees", "@SUM(A1)",
                                          "'=already quoted", "''x", "'plain", "a=b"};
  // A cell that starts with =, +, - or @ gets an apostrophe in front. A text that already has
  // apostrophes before such a character gets one more, so '=already quoted is written ''=already
  // quoted and loses just one on the way back. ''x and 'plain start no formula and are written as
  // they are, and reading must leave their apostrophes alone.
  quiz.items[0].clues = clues;
  quiz.items[1].name1 = "=Cmd";
  const std::string csv = quizrules::write_csv_source(quiz);
  EXPECT_NE(csv.find("\"'=HYPERLINK(\"\"http://x.example\"\",\"\"click\"\")\""), std::string::npos) << csv;
  EXPECT_NE(csv.find(",'+1,'-5 degrees,'@SUM(A1),''=already quoted,''x,'plain,a=b\r\n"), std::string::npos) << csv;
  // Answer cells are guarded like clue cells.
  EXPECT_NE(csv.find("\r\n'=Cmd,"), std::string::npos) << csv;
  quizrules::Quiz back;
  std::vector<SourceError> errors;
  ASSERT_TRUE(quizrules::read_csv_source(csv, "x.csv", {"T", "T", {}}, &back, &errors));
  ASSERT_EQ(back.items.size(), 16u);  // the row of column names is not an item
  EXPECT_EQ(back.items[0].clues, clues);
  EXPECT_EQ(back.items[1].name1, "=Cmd");
}

}  // namespace
