// Key expressions and the text forms of numbers.
#include <gtest/gtest.h>

#include "xbase/key_expression.h"
#include "xbase/number_text.h"

namespace {

using namespace xbase;

// The last number of each field is its offset in the record. Byte 0 is the deletion byte, so
// PLAYER starts at 1, RECORD at 1 + 1 = 2, TITLE at 2 + 4 = 6, and so on up to L at 27, in a
// record of 28 bytes.
std::vector<DbfField> study_fields() {
  // PLAYER N(1), RECORD N(4), TITLE C(6), AMOUNT N(7,2), D date, L logical
  return {{"PLAYER", 'N', 1, 0, 1}, {"RECORD", 'N', 4, 0, 2}, {"TITLE", 'C', 6, 0, 6},
          {"AMOUNT", 'N', 7, 2, 12}, {"D", 'D', 8, 0, 19},     {"L", 'L', 1, 0, 27}};
}

// Nothing is padded here: the arguments must be exactly 1, 4, 6 and 7 characters long, or the
// later fields slip from their offsets. The date and the logical value are the same in each
// record.
std::string record(const char* player, const char* rec, const char* title, const char* amount) {
  return std::string(" ") + player + rec + title + amount + "20240601" + "T";
}

// A text key keeps the blanks of its fields, and a numeric key is filled with zeros, so RECORD "
// 32" gives "0032". STR with no width gives ten characters, and a number too wide for its STR
// gives stars: 123 in a width of 2 becomes "**".
TEST(KeyExpression, EvaluatesTheKitsExpressions) {
  struct Case {
    const char* expression;
    bool numeric;
    int size;
    std::string rec;
    std::string key;
  } cases[] = {
      {"STR(PLAYER,1)+STR(RECORD,4)", false, 5, record("1", "   5", "Rome  ", " -12.50"), "1   5"},
      {"str(player, 1) + str(record, 4)", false, 5, record("2", "1234", "Rome  ", "   0.00"), "21234"},
      {"UPPER(TITLE)", false, 6, record("1", "   1", "apple ", "   0.00"), "APPLE "},
      {"TITLE", false, 6, record("1", "   1", "apple ", "   0.00"), "apple "},
      {"RECORD", true, 4, record("1", "  32", "x     ", "   0.00"), "0032"},
      {"AMOUNT", true, 7, record("1", "  32", "x     ", " -12.50"), ",,+*.',"},
      {"STR(AMOUNT,8,1)", false, 8, record("1", "   1", "x     ", " -12.50"), "   -12.5"},
      {"STR(RECORD)", false, 10, record("1", "  42", "x     ", "   0.00"), "        42"},
      {"UPPER(TITLE)+STR(RECORD,3)", false, 9, record("1", "  42", "Ab    ", "   0.00"), "AB     42"},
      {"(TITLE)", false, 6, record("1", "   1", "zz    ", "   0.00"), "zz    "},
      {"D+L", false, 9, record("1", "   1", "zz    ", "   0.00"), "20240601T"},
      {"STR(RECORD,2)", false, 2, record("1", " 123", "x     ", "   0.00"), "**"},
  };
  for (const auto& c : cases) {
    KeyExpression e;
    // Parsing needs only the field list, so the kind and size of the key are known before any
    // record is read; evaluate then takes the whole record, deletion byte included.
    Status s = KeyExpression::parse(c.expression, study_fields(), &e);
    ASSERT_TRUE(s.is_ok()) << c.expression;
    EXPECT_EQ(e.numeric(), c.numeric) << c.expression;
    EXPECT_EQ(e.key_size(), c.size) << c.expression;
    EXPECT_EQ(e.evaluate(c.rec), c.key) << c.expression;
  }
}

// Each refusal carries the same error number and two details, the expression as given and then the
// reason, so the reason is what tells the cases apart.
TEST(KeyExpression, RefusesWhatItCannotEvaluate) {
  struct Case {
    const char* expression;
    const char* why;
  } cases[] = {{"NOPE", "no field NOPE"},
               {"UPPER(RECORD)", "UPPER needs a text"},
               {"STR(TITLE,3)", "STR needs a number"},
               {"RECORD+PLAYER", "+ joins texts only"},
               {"LEFT(TITLE,2)", "function LEFT not known"},
               {"UPPER(TITLE", "missing )"},
               {"TITLE TITLE", "unexpected text after the expression"},
               {"", "expression ends too soon"},
               {"STR(RECORD,0)", "STR width or decimals out of range"},
               {"STR(RECORD,x)", "STR width must be a number"},
               {"#", "unexpected character"}};
  for (const auto& c : cases) {
    KeyExpression e;
    Status s = KeyExpression::parse(c.expression, study_fields(), &e);
    EXPECT_EQ(s.number(), kErrorBadExpression) << c.expression;
    // Must stop the test when it fails, as the next lines index both details.
    ASSERT_EQ(s.details().size(), 2u) << c.expression;
    EXPECT_EQ(s.details()[0], c.expression);
    EXPECT_EQ(s.details()[1], c.why) << c.expression;
  }
}

// A negative number has each digit d replaced by the character with code 92 minus that of d, so
// '0' becomes ',' and '9' becomes '#'. -12.5 goes from "0012.50" to ",,+*.',". Larger digits give
// smaller characters, all of them below '0', so plain byte order puts negative numbers first and
// the most negative foremost.
TEST(NumberText, NumericKeysSortAsNumbers) {
  struct Case {
    double value;
    int width, decimals;
    const char* key;
  } cases[] = {{-999.99, 7, 2, ",###.##"}, {-100.25, 7, 2, ",+,,.*'"}, {-100, 7, 2, ",+,,.,,"},
               {-12.5, 7, 2, ",,+*.',"},   {-3, 7, 2, ",,,).,,"},     {-0.5, 7, 2, ",,,,.',"},
               {-0.01, 7, 2, ",,,,.,+"},   {0, 7, 2, "0000.00"},      {0.01, 7, 2, "0000.01"},
               {4.25, 7, 2, "0004.25"},    {1000, 7, 2, "1000.00"},   {9999.99, 7, 2, "9999.99"},
               {0, 3, 0, "000"},           {32, 3, 0, "032"},         {101, 5, 0, "00101"},
               {-0.001, 7, 2, "0000.00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(numeric_key(c.value, c.width, c.decimals), c.key) << c.value;
    // -0.001 rounds to zero at two decimals and gets the plain zero key, not a negative one, so it
    // reads back as 0.
    EXPECT_DOUBLE_EQ(numeric_key_value(c.key), c.value == -0.001 ? 0 : c.value) << c.key;
  }
  // Compares neighbours and stops at the first key of another width. The rows of width 7 must
  // therefore stand first and in rising order; the -0.001 row at the end stays out of it.
  for (size_t i = 1; i + 1 < std::size(cases) && cases[i].width == 7; ++i)
    EXPECT_LT(std::string(cases[i - 1].key), std::string(cases[i].key)) << cases[i].value;
}

// A value that rounds to zero loses its minus, so -0.004 gives " 0.00", and a value too wide for
// its field fills it with stars.
TEST(NumberText, FormatRoundsHalfAwayFromZero) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {{2.5, 3, 0, "  3"}, {-2.5, 3, 0, " -3"}, {12.345, 6, 2, " 12.35"}, {0.5, 4, 2, "0.50"},
               {-0.004, 5, 2, " 0.00"}, {99999, 4, 0, "****"}, {7, 1, 0, "7"}};
  for (const auto& c : cases) EXPECT_EQ(format_number(c.value, c.width, c.decimals), c.text) << c.value;
}

}  // namespace
