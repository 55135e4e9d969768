/*
 * Pins down what read_text_source accepts, how it turns UTF-8 text into the code page 437 strings
 * of a Quiz, and the wording and line of its errors. The tests build small sources by hand and pad
 * them with numbered_items, because a quiz of fewer than 16 items is itself an error. Accepted
 * sources are checked field by field, refused ones through describe(). The size limits are tried
 * both at their edge and one step past it.
 */
#include "quizrules/text_source.h"

#include <gtest/gtest.h>

#include "quiz_test_support.h"

namespace {

using quizrules::Quiz;
using quizrules::SourceError;

// Gives one described error per line, for failure messages; with no errors the result is empty, so
// it can be streamed without a check.
std::string all_errors(const std::vector<SourceError>& errors) {
  std::string out;
  for (const SourceError& e : errors) out += quizrules::describe(e) + "\n";
  return out;
}

TEST(TextSource, ReadsTitleFileIntroAndItems) {
  // The byte order mark has to go before the first line can count as a comment. Keywords are
  // matched in either case, and values lose the blanks around them. In the introduction,
  // neighbouring lines join with one blank, while a run of empty lines makes a single paragraph
  // break.
  const std::string source =
      "\xEF\xBB\xBF# Sample\r\n"
      "File: caps\r\n"
      "TITLE:   World Capitals  \r\n"
      "\r\n"
      "intro:\r\n"
      "\r\n"
      "Every block hides\r\n"
      "   a capital.\r\n"
      "\r\n"
      "\r\n"
      "# not part of the text\r\n"
      "Answer early.\r\n"
      "\r\n"
      "item: Buenos | Aires\r\n"
      "  It lies on the River Plate.  \r\n"
      "\r\n"
      "It is the capital of Argentina.\r\n"
      "item:Paris\r\n"
      "Capitale de la France, sur la Seine.\r\n" +
      quiztest::numbered_items(14);
  Quiz quiz;
  std::vector<SourceError> errors;
  ASSERT_TRUE(quizrules::read_text_source(source, "caps.quiz", &quiz, &errors)) << all_errors(errors);
  EXPECT_EQ(quiz.title, "World Capitals");
  EXPECT_EQ(quiz.file_name, "caps");
  ASSERT_EQ(quiz.intro.size(), 2u);
  EXPECT_EQ(quiz.intro[0], "Every block hides a capital.");
  EXPECT_EQ(quiz.intro[1], "Answer early.");
  // Two items written out here and 14 numbered ones.
  ASSERT_EQ(quiz.items.size(), 16u);
  EXPECT_EQ(quiz.items[0].name1, "Buenos");
  EXPECT_EQ(quiz.items[0].name2, "Aires");
  // An empty line inside an item does not end it: both clues belong to Buenos | Aires.
  EXPECT_EQ(quiz.items[0].clues, (std::vector<std::string>{"It lies on the River Plate.", "It is the capital of Argentina."}));
  // Lines count from 1 and include comments and empty lines, so the item: line is 14 and its
  // second clue, after an empty line, is 17.
  EXPECT_EQ(quiz.items[0].place.line, 14);
  EXPECT_EQ(quiz.items[0].clue_places[1].line, 17);
  EXPECT_EQ(quiz.items[1].name1, "Paris");
  EXPECT_EQ(quiz.items[1].name2, "");
  EXPECT_EQ(quiz.items[1].clues[0], "Capitale de la France, sur la Seine.");
}

TEST(TextSource, ConvertsToCodePage437) {
  Quiz quiz;
  std::vector<SourceError> errors;
  std::string source = "title: Städte\nfile: CITY\nitem: Zürich\nÜber 400 000 Einwohner, ½ des Sees.\n" +
                       quiztest::numbered_items(15);
  ASSERT_TRUE(quizrules::read_text_source(source, "c.quiz", &quiz, &errors)) << all_errors(errors);
  // The literal is split because a hex escape takes in every hex digit that follows: the d of
  // "dte" would become part of \x84. In "Z\x81rich" the r ends the escape by itself.
  EXPECT_EQ(quiz.title, "St\x84" "dte");
  EXPECT_EQ(quiz.items[0].name1, "Z\x81rich");
  EXPECT_EQ(quiz.items[0].clues[0], "\x9A" "ber 400 000 Einwohner, \xAB des Sees.");
}

TEST(TextSource, KeywordsCountOnlyAtTheStartOfALine) {
  Quiz quiz;
  std::vector<SourceError> errors;
  // The blank before the second item: makes that line a clue, and the blank is then trimmed from
  // the stored text.
  std::string source = "title: T\nfile: F\nitem: A\n item: not a new item\n" +
                       quiztest::numbered_items(15);
  ASSERT_TRUE(quizrules::read_text_source(source, "k.quiz", &quiz, &errors)) << all_errors(errors);
  EXPECT_EQ(quiz.items[0].clues, std::vector<std::string>{"item: not a new item"});
}

// Each broken rule gives its message at its line, and nothing is read.
TEST(TextSource, ErrorsNameTheFileAndLine) {
  // These 16 items meet the minimum by themselves, so a broken item placed before them does not
  // also bring up the error about too few items.
  const std::string body = quiztest::numbered_items(16);
  const std::string long_clue(71, 'x');
  struct Case {
    std::string source;
    std::string message;
  } cases[] = {
      {"file: F\n" + body, "e.quiz: the title: line is missing"},
      {"title: T\n" + body, "e.quiz: the file: line is missing"},
      {"title: " + std::string(31, 'T') + "\nfile: F\n" + body, "e.quiz:1: the title is longer than 30 characters (31)"},
      {"title:\nfile: F\n" + body, "e.quiz:1: the title is empty"},
      {"title: T\ntitle: U\nfile: F\n" + body, "e.quiz:2: title: is given twice"},
      {"title: T\nfile: ../X\n" + body, "e.quiz:2: the file name \"../X\" must be 1 to 8 letters, digits or _"},
      {"title: T\nfile: NINECHARS\n" + body, "e.quiz:2: the file name \"NINECHARS\" must be 1 to 8 letters, digits or _"},
      {"title: T\nfile: F\nstray text\n" + body, "e.quiz:3: expected title:, file:, intro: or item:"},
      {"title: T\nfile: F\nitem: A\nclue\nfile: G\n" + body, "e.quiz:5: file: must come before intro: and the items"},
      {"title: T\nfile: F\nitem: A\nclue\nintro:\n" + body, "e.quiz:5: intro: must come before the first item"},
      {"title: T\nfile: F\nitem: Sixteen letters! | B\nclue\n" + body,
       "e.quiz:3: the first answer part \"Sixteen letters!\" is longer than 15 characters (16)"},
      {"title: T\nfile: F\nitem: A | Sixteen letters!\nclue\n" + body,
       "e.quiz:3: the second answer part \"Sixteen letters!\" is longer than 15 characters (16)"},
      {"title: T\nfile: F\nitem: A | B | C\nclue\n" + body, "e.quiz:3: an answer has two parts at most: '|' may appear once"},
      {"title: T\nfile: F\nitem: |\nclue\n" + body, "e.quiz:3: the item has no answer"},
      {"title: T\nfile: F\nitem: A\n\nitem: B\nclue\n" + body, "e.quiz:3: the item has no clue lines"},
      {"title: T\nfile: F\nitem: A\n" + long_clue + "\n" + body, "e.quiz:4: the clue line is longer than 70 characters (71)"},
      {"title: T\nfile: F\nitem: A\nEuro \xE2\x82\xAC\n" + body,
       "e.quiz:4: the character \"\xE2\x82\xAC\" (U+20AC) is not in code page 437"},
      {"title: T\nfile: F\nitem: A\nbad \xC3\n" + body, "e.quiz:4: the text is not valid UTF-8"},
      {"title: T\nfile: F\nitem: A\ntab\there\n" + body, "e.quiz:4: a tab (use blanks) is not in code page 437"},
      {"title: T\nfile: F\nitem: A\nnote \xE2\x99\xAA\n" + body,
       "e.quiz:4: the character \"\xE2\x99\xAA\" (U+266A) would be stored as a control byte"},
      {"title: T\nfile: F\nintro:\nCos\xC3\xAC\nitem: A\nclue\n" + body,
       "e.quiz:4: the character \"\xC3\xAC\" cannot be shown in an introduction (the game reads it as a soft line break)"},
      {quiztest::numbered_source(15), "e.quiz: a quiz needs at least 16 items; this one has 15"},
  };
  for (const Case& c : cases) {
    Quiz quiz;
    std::vector<SourceError> errors;
    EXPECT_FALSE(quizrules::read_text_source(c.source, "e.quiz", &quiz, &errors)) << c.message;
    // Stops before errors[0] is read from an empty list.
    ASSERT_FALSE(errors.empty()) << c.message;
    // Only the first error is compared, so further ones that the same source brings up do not
    // matter.
    EXPECT_EQ(quizrules::describe(errors[0]), c.message) << all_errors(errors);
  }
}

TEST(TextSource, TwentyClueLinesAreTheMost) {
  const std::string body = quiztest::numbered_items(16);
  std::string twenty = "title: T\nfile: F\nitem: A\n";
  for (int i = 0; i < 20; ++i) twenty += "clue " + std::to_string(i) + "\n";
  Quiz quiz;
  std::vector<SourceError> errors;
  EXPECT_TRUE(quizrules::read_text_source(twenty + body, "t.quiz", &quiz, &errors)) << all_errors(errors);
  // Starts the second read with an empty list, so that errors[0] can only come from it.
  errors.clear();
  EXPECT_FALSE(quizrules::read_text_source(twenty + "clue 21\n" + body, "t.quiz", &quiz, &errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(quizrules::describe(errors[0]), "t.quiz:24: the item has more than 20 clue lines");
}

TEST(TextSource, NineThousandNineHundredNinetyNineItemsAreTheMost) {
  Quiz quiz;
  std::vector<SourceError> errors;
  EXPECT_TRUE(quizrules::read_text_source(quiztest::numbered_source(9999), "big.quiz", &quiz, &errors));
  errors.clear();
  EXPECT_FALSE(quizrules::read_text_source(quiztest::numbered_source(10000), "big.quiz", &quiz, &errors));
  // The one item past the limit gives one error.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(quizrules::describe(errors[0]), "big.quiz:40000: a quiz holds at most 9999 items; this is item 10000");
}

TEST(TextSource, LimitsHoldAtTheirEdge) {
  // With the item written out below, 15 more make exactly 16, the fewest allowed. The other values
  // sit at their upper limits: a title of 30 characters, a file name of 8, answer parts of 15 and
  // a clue line of 70.
  const std::string body = quiztest::numbered_items(15);
  std::string source = "title: " + std::string(30, 'T') + "\nfile: A_b_1234\nitem: " + std::string(15, 'n') + " | " +
                       std::string(15, 'm') + "\n" + std::string(70, 'c') + "\n" + body;
  Quiz quiz;
  std::vector<SourceError> errors;
  EXPECT_TRUE(quizrules::read_text_source(source, "edge.quiz", &quiz, &errors)) << all_errors(errors);
}

TEST(TextSource, ReportsEveryErrorFound) {
  std::string source = "title: T\nfile: F\nitem: A\n\xE2\x82\xAC\nitem: B\n\xE2\x82\xAC\n";
  Quiz quiz;
  std::vector<SourceError> errors;
  EXPECT_FALSE(quizrules::read_text_source(source, "m.quiz", &quiz, &errors));
  // Exactly two: with only two items the quiz is also too small, and each item has lost its sole
  // clue, but neither is reported on top of the character errors.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].place.line, 6);
}

}  // namespace
