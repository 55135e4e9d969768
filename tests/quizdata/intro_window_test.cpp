// The quiz's introduction text: how it is read and how its words fill the
// window.
#include <gtest/gtest.h>

#include "harness/game_harness.h"
#include "harness/program_rig.h"
#include "quizdata/quiz_tables.h"

namespace harness {
namespace {

using namespace quizdata;

// Screen row of interior row r; the text starts at screen column 14.
constexpr int kTop = 10;
// The border stands on rows 9 and 21 and columns 12 and 66, so interior row 0 is screen row 10.
// Column 13 is a blank margin, which is why expected rows with text begin with a blank.
constexpr int kLeft = 13;

ScreenView show(const std::string& text, const std::string& title = " Rome ") {
  DataDir dir;
  dir.write_catalogue({});
  ProgramRig rig(dir);
  EXPECT_TRUE(rig.start());
  rig.script(keys(Enter));
  show_intro_text(rig.wk(), rig.state().frame.colours, text, title);
  // No key left over means the window waited for the Enter and took it.
  EXPECT_EQ(rig.console().keys_left(), 0u);
  // The window is gone again and the screen under it is back.
  EXPECT_TRUE(rig.screen().blank(9, 12, 21, 66));
  // The live screen has already lost the window, so the view comes from the last recorded frame.
  return ScreenView(rig.console().frames().back());
}

// The 53 columns, 13 to 65, are the whole interior between the borders; an empty row gives "".
std::string row_text(const ScreenView& v, int interior_row) {
  return xbase::strip_trailing_blanks(v.text(kTop + interior_row, kLeft, 53));
}

TEST(IntroText, WordsFillTheLinesAsTheTextSays) {
  const std::string fifty(50, 'f');
  const std::string sixty(60, 's');
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> rows;  // interior rows 1 to 9 without trailing blanks
  };
  // The sixty-letter word leaves row 1 empty, shows 51 letters in row 2 (columns 14 to 64), and
  // neither its last nine letters nor "more" appears. The literal with "b c" is split because a
  // hex escape would take the b as another digit.
  const Case cases[] = {
      {"one line", "Hello world", {" Hello world", "", "", "", "", "", "", "", ""}},
      {"line ends end lines", "one\ntwo\n\nfour", {" one", " two", "", " four", "", "", "", "", ""}},
      {"two empty lines first", "\n\nThird", {"", "", " Third", "", "", "", "", "", ""}},
      {"soft return joins", "one\x8D\ntwo", {" one two", "", "", "", "", "", "", "", ""}},
      {"soft return elsewhere is dropped",
       "a\x8D"
       "b c",
       {" ab c", "", "", "", "", "", "", "", ""}},
      {"two blanks make an empty word", "a  b", {" a  b", "", "", "", "", "", "", "", ""}},
      {"a word of fifty starts a new line",
       "ab " + fifty + " cd",
       {" ab", " " + fifty, " cd", "", "", "", "", "", ""}},
      {"a word of sixty at the start",
       sixty + " more",
       {"", " " + std::string(51, 's'), "", "", "", "", "", "", ""}},
      {"empty text", "", {"", "", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenView v = show(c.text);
    for (int r = 1; r <= 9; ++r) EXPECT_EQ(row_text(v, r), c.rows[static_cast<size_t>(r - 1)]) << "row " << r;
    EXPECT_EQ(v.text(20, 14, 28), "Press Any Key To Continue...");
    EXPECT_TRUE(v.blank(10, 13, 10, 65));
  }
}

TEST(IntroText, LongParagraphFillsEightLinesAndStops) {
  std::string text;
  // Words run from 4 to 8 letters. At least 600 characters cannot fit in eight rows of 51, which
  // hold 408, so text is certain to be left over.
  for (int w = 0; text.size() < 600; ++w)
    text += std::string(static_cast<size_t>(4 + w % 5), static_cast<char>('a' + w % 26)) + " ";
  const ScreenView v = show(text);
  for (int r = 1; r <= 8; ++r) {
    EXPECT_NE(row_text(v, r), "") << r;
    // Wrapped text stays within columns 14 to 63, fifty characters a row.
    EXPECT_TRUE(v.blank(kTop + r, 64, kTop + r, 65)) << r;
  }
  EXPECT_EQ(row_text(v, 9), "");
  EXPECT_EQ(v.attr(11, 14), 0x71);
}

TEST(IntroText, WindowBorderAndTitle) {
  const ScreenView v = show("x", " ROME ");
  EXPECT_EQ(v.ch(9, 12), 0xDA);
  EXPECT_EQ(v.ch(21, 66), 0xD9);
  // The window is 55 columns wide, so a six-character title is centred at 12 + (55 - 6) / 2 = 36.
  EXPECT_EQ(v.text(9, 36, 6), " ROME ");
  EXPECT_EQ(v.attr(9, 36), 0x71);
  EXPECT_EQ(v.attr(9, 12), 0x71);
}

TEST(IntroText, ReadDropsCarriageReturnsAndEndsAtCtrlZ) {
  DataDir dir;
  // The carriage return before Ctrl-Z is dropped too, though no line feed follows it.
  dir.write_file("ROME.TXT", std::string("one\r\ntwo\r\x1Athree", 15));
  std::string text;
  ASSERT_TRUE(read_intro_text(xbase::real_disk(), dir.path("ROME.TXT"), text));
  EXPECT_EQ(text, "one\ntwo");
  dir.write_file("lower.txt", "x");
  ASSERT_TRUE(read_intro_text(xbase::real_disk(), dir.path("LOWER.TXT"), text));
  // The second read replaces the string's earlier text instead of adding to it.
  EXPECT_EQ(text, "x");
  EXPECT_FALSE(read_intro_text(xbase::real_disk(), dir.path("NONE.TXT"), text));
}

// The whole way: the quiz chosen, its text found in any case, shown under
// its title, then the set-up screen.
TEST(IntroText, ShownWhenTheQuizIsChosen) {
  DataDir dir;
  Quiz quiz = numbered_quiz("ROME", "ROME", 16);
  dir.write({quiz});
  dir.write_file("rome.txt", "Welcome to Rome.\r\n");
  // Esc leaves the title screen, Enter picks the quiz, k closes the text, and the last two Esc
  // leave the set-up screen and the menu.
  GameRun run(dir, keys(Esc, Enter, 'k', Esc, Esc));
  const ScreenView v = run.frame_with("Press Any Key To Continue...");
  EXPECT_EQ(v.text(9, 36, 6), " ROME ");
  EXPECT_EQ(v.text(11, 14, 16), "Welcome to Rome.");
  EXPECT_NE(run.find_frame("Name Of Player 1"), -1);
}

TEST(IntroText, NoFileNoWindow) {
  DataDir dir;
  dir.write({numbered_quiz("Rome", "ROME", 16)});
  // One key fewer than above, as no window waits for one.
  GameRun run(dir, keys(Esc, Enter, Esc, Esc));
  EXPECT_EQ(run.find_frame("Press Any Key To Continue..."), -1);
}

}  // namespace
}  // namespace harness
