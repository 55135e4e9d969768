// The quiz menu as the main loop runs it: its box for every size of
// catalogue, the hint, scrolling, hot keys and the ways out.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness/game_harness.h"

namespace harness {
namespace {

std::string quiz_title(int k) {
  char t[16];
  std::snprintf(t, sizeof t, "Quiz %03d", k);
  return t;
}

// n catalogue records titled Quiz 001 ... without quiz files.
void write_numbered_catalogue(DataDir& dir, int n) {
  std::vector<CatalogueRecord> records;
  for (int k = 1; k <= n; ++k) records.push_back({quiz_title(k), "Q" + std::to_string(k), 0, 0, false});
  dir.write_catalogue(records);
}

std::string padded(const std::string& title) { return title + std::string(30 - title.size(), ' '); }

TEST(QuizMenu, BoxHintAndFirstPageForEverySize) {
  struct Case {
    int quizzes;
    int item_rows;
    int bottom_border;
    int hint_row;  // -1: no hint
  };
  const Case cases[] = {{0, 1, 8, 10},    {1, 2, 9, 11},    {13, 14, 21, 23},
                        {14, 15, 22, -1}, {17, 17, 24, -1}, {101, 17, 24, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quizzes);
    DataDir dir;
    write_numbered_catalogue(dir, c.quizzes);
    GameRun run(dir, keys(Esc, Esc));
    const ScreenView m = run.frame(1);
    EXPECT_EQ(m.text(6, 32, 13), " Select Quiz ");
    EXPECT_EQ(m.attr(6, 32), 0x71);
    EXPECT_EQ(m.ch(6, 22), 0xC9);
    EXPECT_EQ(m.ch(6, 55), 0xBB);
    EXPECT_EQ(m.ch(c.bottom_border, 22), 0xC8);
    EXPECT_EQ(m.ch(c.bottom_border, 55), 0xBC);
    EXPECT_EQ(m.attr(c.bottom_border, 40), 0x70);
    for (int r = 0; r < c.item_rows; ++r) {
      const bool quit = r == c.quizzes;
      EXPECT_EQ(m.text(7 + r, 24, 30), quit ? padded("Quit") : padded(quiz_title(r + 1))) << r;
      EXPECT_EQ(m.ch(7 + r, 23), ' ');
      EXPECT_EQ(m.ch(7 + r, 54), ' ');
    }
    // The bar on the first item; the others show their first letter brighter.
    EXPECT_TRUE(m.all_attr(7, 24, 7, 53, 0x4F));
    if (c.item_rows > 1) {
      EXPECT_EQ(m.attr(8, 24), 0x78);
      EXPECT_EQ(m.attr(8, 25), 0x70);
    }
    if (c.hint_row >= 0) {
      EXPECT_EQ(m.text(c.hint_row, 30, 20), "\x19 \x18   \x11\xD9 To Select  ");
    } else {
      EXPECT_FALSE(m.contains("To Select"));
    }
    EXPECT_EQ(run.exit_code(), 0);
  }
}

TEST(QuizMenu, MonochromeBoxAndBar) {
  DataDir dir;
  write_numbered_catalogue(dir, 2);
  RunOptions o;
  o.colour = false;
  GameRun run(dir, keys(Esc, Esc), o);
  const ScreenView m = run.frame(1);
  EXPECT_EQ(m.attr(6, 32), 0x07);
  EXPECT_TRUE(m.all_attr(7, 24, 7, 53, 0x70));
  EXPECT_EQ(m.attr(8, 24), 0x0F);
  EXPECT_EQ(m.attr(8, 25), 0x07);
  EXPECT_EQ(m.attr(12, 30), 0x07);
}

TEST(QuizMenu, LongListsScrollAndOfferAHundredQuizzesAtMost) {
  DataDir dir;
  write_numbered_catalogue(dir, 101);
  GameRun run(dir, keys(Esc, End, Up, Esc));
  const ScreenView end = run.frame(2);
  EXPECT_EQ(end.text(23, 24, 30), padded("Quit"));
  EXPECT_TRUE(end.all_attr(23, 24, 23, 53, 0x4F));
  EXPECT_EQ(end.text(22, 24, 8), quiz_title(100));
  EXPECT_EQ(end.text(7, 24, 8), quiz_title(85));
  EXPECT_EQ(run.frame(3).text(22, 24, 8), quiz_title(100));
  EXPECT_TRUE(run.frame(3).all_attr(22, 24, 22, 53, 0x4F));
  EXPECT_EQ(run.find_frame(quiz_title(101)), -1);
}

TEST(QuizMenu, BarWrapsBetweenTheFirstQuizAndQuit) {
  DataDir dir;
  write_numbered_catalogue(dir, 3);
  GameRun run(dir, keys(Esc, Up, Down, Esc));
  EXPECT_TRUE(run.frame(2).all_attr(10, 24, 10, 53, 0x4F));  // Quit
  EXPECT_TRUE(run.frame(3).all_attr(7, 24, 7, 53, 0x4F));
}

// Pressing a letter moves the bar to the next title beginning with it, in
// either case, back to the first after the last.
TEST(QuizMenu, HotKeysMoveTheBarFromTitleToTitle) {
  DataDir dir;
  dir.write_catalogue({{"Banana", "B", 0, 0, false},
                       {"apple", "A", 0, 0, false},
                       {"Avocado", "V", 0, 0, false},
                       {"Apricot", "P", 0, 0, false}});
  // In title order: apple, Apricot, Avocado, Banana, Quit.
  GameRun run(dir, keys(Esc, 'a', 'A', 'a', 'b', 'Q', 'z', Esc));
  const int expected_row[] = {7, 8, 9, 7, 10, 11, 11};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(
        run.frame(static_cast<size_t>(i + 1)).all_attr(expected_row[i], 24, expected_row[i], 53, 0x4F));
  }
  EXPECT_EQ(run.frame(1).text(7, 24, 5), "apple");
  EXPECT_EQ(run.frame(1).text(8, 24, 7), "Apricot");
}

// Esc and Ctrl-C end the program as Quit does: were Ctrl-C taken for the
// third quiz, its missing files would be reported and a key waited for.
TEST(QuizMenu, EscCtrlCAndQuitEndTheProgram) {
  for (const Keys& k :
       {keys(Esc, Esc), keys(Esc, CtrlC), keys(Esc, End, Enter), keys(Esc, 'q', 'Q', 'q', Enter)}) {
    DataDir dir;
    write_numbered_catalogue(dir, 3);
    GameRun run(dir, k);
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.find_frame("Missing"), -1);
    EXPECT_TRUE(run.screen().blank(0, 0, 24, 79));
  }
}

// The 27th quiz is opened like any other (its value is not Esc's code):
// here it has no files, so its message comes, and the menu again.
TEST(QuizMenu, TheTwentySeventhQuizIsChosenLikeAnyOther) {
  DataDir dir;
  write_numbered_catalogue(dir, 30);
  Keys k = keys(Esc);
  for (int i = 0; i < 26; ++i) k.add(Down);
  k.add(Enter);
  k.add(Enter);  // the message box
  k.add(Esc);
  GameRun run(dir, k);
  EXPECT_NE(run.find_frame("Data Or Clue File Missing."), -1);
  // The menu again, bar on the first item, header redrawn.
  const ScreenView again = run.screen();
  EXPECT_TRUE(again.blank(0, 0, 24, 79));
  const ScreenView menu = run.frame(run.frames().size() - 2);
  EXPECT_TRUE(menu.all_attr(7, 24, 7, 53, 0x4F));
  EXPECT_EQ(menu.text(0, 31, 15), " G R I D W I T ");
}

}  // namespace
}  // namespace harness
