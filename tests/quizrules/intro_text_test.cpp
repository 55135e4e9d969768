#include "quizrules/intro_text.h"

#include <gtest/gtest.h>

#include <tuple>

#include "quizrules/intro_layout.h"

#include "quizrules/text_source.h"

namespace {

TEST(IntroText, ParagraphsBecomeLinesWithCrLf) {
  std::vector<std::string> paragraphs = quizrules::join_paragraphs({"", "One", "two.", "", "", "Three.", ""});
  EXPECT_EQ(paragraphs, (std::vector<std::string>{"One two.", "Three."}));
  EXPECT_EQ(quizrules::intro_file_bytes(paragraphs), "One two.\r\n\r\nThree.\r\n");
  EXPECT_EQ(quizrules::intro_file_bytes({}), "");
}

TEST(IntroText, FileLinesAsTheGameReadsThem) {
  EXPECT_EQ(quizrules::intro_file_lines("a\r\n\r\nb\nc\x1A" "dropped\n"), (std::vector<std::string>{"a", "", "b", "c"}));
}

TEST(IntroText, IntroFileGivesParagraphs) {
  std::vector<std::string> paragraphs;
  std::vector<quizrules::SourceError> errors;
  ASSERT_TRUE(quizrules::read_intro_file("\xEF\xBB\xBF# kept\r\nline one\r\n  line two\r\n\r\nn\xC3\xA9", "i.txt", &paragraphs, &errors));
  EXPECT_EQ(paragraphs, (std::vector<std::string>{"# kept line one line two", "n\x82"}));
  EXPECT_FALSE(quizrules::read_intro_file("ok\n\xE2\x82\xAC\n", "i.txt", &paragraphs, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(quizrules::describe(errors[0]), "i.txt:2: the character \"\xE2\x82\xAC\" (U+20AC) is not in code page 437");
}

// The window shows 8 rows of 50 columns, a word and its blank at a time.
TEST(IntroText, FitsTheWindowOrNot) {
  const std::string word49(49, 'w');  // 49 letters and a blank fill a row
  std::string eight_rows;
  for (int i = 0; i < 8; ++i) eight_rows += word49 + "\r\n";
  struct Case {
    std::string text;
    bool fits;
  } cases[] = {
      {"", true},
      {"Short.\r\n\r\nAlso short.\r\n", true},
      {eight_rows, true},
      {eight_rows + "more", false},
      {eight_rows + "\r\n\r\n   ", true},
      {std::string(51, 'x'), true},         // one long word, shown whole
      {std::string(52, 'x'), false},        // cut after 51 letters
      {std::string(51, 'x') + " y", false}, // the text ends after such a word
      // A soft return shows nothing, wherever it stands.
      {std::string(51, 'x') + "\x8D", true},
      {std::string(51, 'x') + "\x8D\r\n", true},
      {eight_rows + "\x8D", true},
      {eight_rows + "\x8D\r\n\x8D \r\n", true},
      {eight_rows.substr(0, eight_rows.size() - 2) + "\x8D\r\n", true},
      {eight_rows + "\x8Dmore", false},
      {"a\x1A" + std::string(600, 'z'), true},  // nothing after Ctrl-Z counts
  };
  for (const Case& c : cases) EXPECT_EQ(quizrules::intro_fits_window(c.text), c.fits) << c.text;
  std::string words;
  for (int i = 0; i < 100; ++i) words += "word ";  // 100 words of 5 columns: 10 a row
  EXPECT_TRUE(quizrules::intro_fits_window(words.substr(0, 80 * 5)));
  EXPECT_FALSE(quizrules::intro_fits_window(words.substr(0, 81 * 5)));
}

}  // namespace

namespace {

// The layout the window draws: rows, columns and words (an empty line is
// an empty word, one blank).
TEST(IntroLayout, WordsStandWhereTheWindowWritesThem) {
  const quizrules::IntroLayout layout = quizrules::lay_out_intro("\n\nOne two\x8D\nthree\nfour  five");
  std::vector<std::tuple<int, int, std::string>> placed;
  for (const quizrules::IntroWord& w : layout.words) placed.emplace_back(w.row, w.column, w.text);
  EXPECT_EQ(placed, (std::vector<std::tuple<int, int, std::string>>{{1, 1, " "},
                                                                    {2, 1, " "},
                                                                    {3, 1, "One "},
                                                                    {3, 5, "two "},
                                                                    {3, 9, "three "},
                                                                    {4, 1, "four "},
                                                                    {4, 6, " "},
                                                                    {4, 7, "five "}}));
  EXPECT_TRUE(layout.shows_all);
  // A word of 60 letters at the start: its first 51 on row 2, nothing after.
  const quizrules::IntroLayout cut = quizrules::lay_out_intro(std::string(60, 'q') + " more");
  ASSERT_EQ(cut.words.size(), 1u);
  EXPECT_EQ(cut.words[0].row, 2);
  EXPECT_EQ(cut.words[0].text, std::string(51, 'q') + " ");
  EXPECT_FALSE(cut.shows_all);
}

TEST(IntroLayout, TextAsReadDropsCarriageReturnsAndEndsAtCtrlZ) {
  EXPECT_EQ(quizrules::intro_text_as_read("a\r\nb\rc\x1A" "d"), "a\nbc");
}

}  // namespace
