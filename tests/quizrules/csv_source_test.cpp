/*
 * Checks the CSV reader at two levels: parse_csv, which splits text into cells, and
 * read_csv_source, which turns rows and options into a checked quiz. Inputs are literal strings
 * and results are compared whole, with errors matched against the text that describe gives them.
 * Helpers strip cells down to their text and generate filler items, so that a quiz reaches the
 * minimum of 16.
 */
#include "quizrules/csv_source.h"

#include <gtest/gtest.h>

namespace {

using quizrules::CsvCell;
using quizrules::SourceError;

// Drops the line of each cell, so that a comparison covers the text alone; the lines have a test
// of their own.
std::vector<std::vector<std::string>> texts_of(const std::vector<std::vector<CsvCell>>& rows) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : rows) {
    out.emplace_back();
    for (const CsvCell& c : row) out.back().push_back(c.text);
  }
  return out;
}

// Edge cases worth knowing: a byte order mark is not part of the first cell, "a,," is three cells,
// blanks around a quoted cell vanish, and an empty line is still a row with one empty cell.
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

// Each row has two clues, so these items pass the other limits and n alone decides the count.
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
  // The two UTF-8 bytes C3 BC become the single code page 437 byte 81.
  EXPECT_EQ(quiz.items[1].name1, "Z\x81rich");
  EXPECT_EQ(quiz.items[1].place.line, 3);
  EXPECT_EQ(quiz.items[1].clues, std::vector<std::string>{"A \"city\""});
}

// Each bad row comes before 16 good ones, so the count limit cannot be what fails. Lengths sit one
// over the limit, such as 31 for 30.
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
      {"T", "F", "a,b,\"two\nlines\"\n" + good, "q.csv:1: a cell holds a line break"},
      {"T", "F", "a,b,\xE2\x82\xAC\n" + good, "q.csv:1: the character \"\xE2\x82\xAC\" (U+20AC) is not in code page 437"},
      {"T", "F", "a,b," + std::string(71, 'c') + "\n" + good, "q.csv:1: the clue line is longer than 70 characters (71)"},
  };
  for (const Case& c : cases) {
    quizrules::CsvQuizOptions options{c.title, c.file, {}};
    quizrules::Quiz quiz;
    std::vector<SourceError> errors;
    EXPECT_FALSE(quizrules::read_csv_source(c.csv, "q.csv", options, &quiz, &errors)) << c.message;
    // The first error must be there before it is read below; later ones are not compared.
    ASSERT_FALSE(errors.empty()) << c.message;
    EXPECT_EQ(quizrules::describe(errors[0]), c.message);
  }
}

}  // namespace
