#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/console/headless_console.h"
#include "platform/screen/screen_text.h"
#include "platform/screen/window_kit.h"

namespace screen {
namespace {

using namespace console;
using screen_test::attr;
using screen_test::text;

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : kit(con) { kit.screen_clear(); }

  // A menu made the way the quiz menu is: (-1 x 4), title, items valued 1..n
  // with their first letter as hot key, choose_on_key off, then the double
  // border.
  WindowHandle quiz_menu(std::initializer_list<std::string> titles, int row = 6, int column = 22) {
    // A deque does not move its elements when it grows at the end, so references taken by a menu
    // made earlier stay good.
    for (const std::string& t : titles) texts.push_back(t);
    return build(row, column);
  }
  WindowHandle quiz_menu_of(int count) {
    for (int i = 0; i < count; ++i) {
      char name[32];
      // Five characters and a number padded to 25 make 30, the same width as "Quit" with its 26
      // blanks.
      std::snprintf(name, sizeof name, "Quiz %-25d", i + 1);
      texts.push_back(name);
    }
    texts.push_back("Quit" + std::string(26, ' '));
    return build(6, 22);
  }
  WindowHandle build(int row, int column) {
    // The size is left open with -1 and settled by menu_layout(), once the items are known.
    WindowHandle m = kit.window_define(-1, -1, -1, -1);
    kit.window_set_title(0, -1, " Select Quiz ", 0x71);
    kit.window_set_attribute(0x70);
    kit.menu_set_attributes(0x70, 0x4F);
    int value = 0;
    for (const std::string& t : texts) {
      kit.menu_add_item(t);
      kit.menu_set_item_value(++value);
      kit.menu_set_item_key(t[0], false, 0);
      kit.menu_set_item_action(nullptr);
    }
    kit.menu_layout(m, row, column);
    kit.window_set_border(kBorderDouble, 0x70);
    return m;
  }
  // Runs the menu on `keys`; frame k of the result is the screen after the
  // k-th key (frame 0: before the first).
  int run(WindowHandle m, std::initializer_list<int> keys) {
    for (int k : keys) con.add_key(k);
    first_frame = con.frames().size();
    return kit.menu_run(m);
  }
  const CellGrid& after(size_t k) const { return con.frames()[first_frame + k]; }
  // The item row on which the bar stands in a frame, or -1.
  int bar_row(const CellGrid& g) const {
    for (int r = 0; r < kRows; ++r) {
      // Column 24 is the first text column of a menu placed at column 22: border, one blank, text.
      // The search suits only menus placed there.
      if (g.cells[r][24].attr == 0x4F) return r;
    }
    return -1;
  }

  HeadlessConsole con;
  WindowKit kit;
  std::deque<std::string> texts;  // the menu keeps references to these
  size_t first_frame = 0;
};

TEST_F(MenuTest, QuizMenuLayout) {
  WindowHandle m = quiz_menu({"Birds" + std::string(25, ' '), "Quit" + std::string(26, ' ')});
  run(m, {kKeyEsc});
  const CellGrid& g = after(0);
  EXPECT_EQ(text(g, 6, 22, 1), "\xC9");
  EXPECT_EQ(text(g, 6, 55, 1), "\xBB");
  EXPECT_EQ(text(g, 6, 32, 13), " Select Quiz ");
  EXPECT_EQ(attr(g, 6, 32), 0x71);
  EXPECT_EQ(text(g, 7, 22, 1), "\xBA");
  EXPECT_EQ(text(g, 7, 23, 6), " Birds");
  EXPECT_EQ(text(g, 8, 24, 4), "Quit");
  EXPECT_EQ(text(g, 9, 22, 3), "\xC8\xCD\xCD");
  EXPECT_EQ(text(g, 9, 55, 1), "\xBC");
  // Interior columns 0 and 31 stay blank in the window attribute; the bar
  // covers the text only; the first letter of other items is brightened.
  EXPECT_EQ(attr(g, 7, 23), 0x70);
  EXPECT_EQ(attr(g, 7, 24), 0x4F);
  EXPECT_EQ(attr(g, 7, 53), 0x4F);
  EXPECT_EQ(attr(g, 7, 54), 0x70);
  EXPECT_EQ(attr(g, 8, 24), 0x78);
  EXPECT_EQ(attr(g, 8, 25), 0x70);
}

TEST_F(MenuTest, HeightFollowsTheItemsUpToTheScreenBottom) {
  // With Quit, n quizzes need n + 1 rows below the top border on row 6, so the bottom border falls
  // on row n + 8. Sixteen quizzes just reach row 24; from 17 on the border is held there.
  struct Case {
    int quizzes;
    int bottom_border_row;
  } cases[] = {{0, 8}, {13, 21}, {16, 24}, {17, 24}, {100, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quizzes);
    texts.clear();
    WindowHandle m = quiz_menu_of(c.quizzes);
    run(m, {kKeyEsc});
    EXPECT_EQ(text(after(0), c.bottom_border_row, 22, 1), "\xC8");
    if (c.bottom_border_row < 24) {
      EXPECT_EQ(text(after(0), c.bottom_border_row + 1, 22, 1), " ");
    }
    // Closed before the next round clears the texts that the menu refers to.
    kit.window_close(m);
  }
}

TEST_F(MenuTest, LayoutWithoutBorderGetsASingleOneAndMovesLeftToFit) {
  texts = {"0123456789", "abc"};
  WindowHandle m = kit.window_define(-1, -1, -1, -1);
  for (const std::string& t : texts) kit.menu_add_item(t);
  kit.menu_layout(m, 15, 75);
  run(m, {kKeyEsc});
  // Width 12: 75 + 12 + 2 passes 80, so the border starts at column 66.
  EXPECT_EQ(text(after(0), 15, 66, 1), "\xDA");
  EXPECT_EQ(attr(after(0), 15, 66), 0x0F);
  EXPECT_EQ(text(after(0), 15, 79, 1), "\xBF");
  EXPECT_EQ(text(after(0), 16, 67, 12), " 0123456789 ");
  EXPECT_EQ(text(after(0), 18, 66, 1), "\xC0");
}

TEST_F(MenuTest, LongTitleWidensAndLongItemsAreCut) {
  texts = {"ab"};
  WindowHandle m = kit.window_define(-1, -1, -1, -1);
  kit.window_set_title(0, -1, " A Long Title ", 0x0F);  // 14 - 2 = 12
  kit.menu_add_item(texts[0]);
  kit.menu_layout(m, 0, 0);
  run(m, {kKeyEsc});
  // Text 12, a blank on each side and two border columns make 16, so the right corner is at column
  // 15.
  EXPECT_EQ(text(after(0), 0, 15, 1), "\xBF");
  kit.window_close(m);

  texts = {std::string(100, 'w')};
  m = kit.window_define(-1, -1, -1, -1);
  kit.menu_add_item(texts[0]);
  kit.menu_layout(m, 0, 10);
  run(m, {kKeyEsc});
  EXPECT_EQ(text(after(0), 0, 0, 1), "\xDA");  // width 78 puts it at column 0
  EXPECT_EQ(text(after(0), 1, 1, 78), " " + std::string(76, 'w') + " ");
}

TEST_F(MenuTest, EnterChoosesAndEscOrCtrlCChooseNothing) {
  WindowHandle m = quiz_menu_of(30);
  EXPECT_EQ(run(m, {kKeyEnter}), 1);
  EXPECT_EQ(run(m, {kKeyEsc}), kNoChoice);
  EXPECT_EQ(run(m, {kKeyCtrlC}), kNoChoice);
  // Item 27 and item 3 carry the codes of the exit keys as values.
  std::initializer_list<int> to_27 = {kKeyEnd, kKeyPgUp, kKeyDown, kKeyDown, kKeyDown,
                                      kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
                                      kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter};
  // End shows items 15 to 31, Page Up takes the bar to 15, the top of that view, and twelve steps
  // down reach 27.
  EXPECT_EQ(run(m, to_27), 27);
  EXPECT_EQ(run(m, {kKeyDown, kKeyDown, kKeyEnter}), 3);
  EXPECT_EQ(run(m, {kKeyUp, kKeyEnter}), 31);  // Quit; every run starts on the first item
}

TEST_F(MenuTest, MovingTheBarAndScrolling) {
  WindowHandle m = quiz_menu_of(29);  // 30 items, 17 rows: rows 7 to 23
  // With 30 items in 17 rows the last view starts at item 14. Up and Down wrap around at the ends.
  // A page key first moves the bar to the edge of the view and turns the page only when the bar is
  // already there. Left, Right, their control keys and F1 change nothing.
  struct Step {
    int key;
    int first_item_shown;  // the item on row 7 (1-based)
    int bar_row;
  } steps[] = {
      {kKeyDown, 1, 8},    {kKeyCtrlX, 1, 9},  {kKeyUp, 1, 8},     {kKeyCtrlE, 1, 7},
      {kKeyUp, 14, 23},    {kKeyDown, 1, 7},   {kKeyEnd, 14, 23},  {kKeyPgUp, 14, 7},
      {kKeyCtrlR, 1, 7},   {kKeyPgDn, 1, 23},  {kKeyCtrlN, 14, 23}, {kKeyHome, 1, 7},
      {kKeyLeft, 1, 7},    {kKeyRight, 1, 7},  {kKeyCtrlS, 1, 7},  {kKeyCtrlD, 1, 7},
      {kKeyF1, 1, 7},      {kKeyPgUp, 1, 7},   {kKeyEnd, 14, 23},  {kKeyUp, 14, 22},
      {kKeyPgDn, 14, 23},  {kKeyCtrlA, 1, 7},
  };
  for (const Step& s : steps) con.add_key(s.key);
  con.add_key(kKeyEsc);
  first_frame = con.frames().size();
  kit.menu_run(m);
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    char expect[8];
    std::snprintf(expect, sizeof expect, "Quiz %-2d", steps[i].first_item_shown);
    EXPECT_EQ(text(after(i + 1), 7, 24, 7), expect);
    EXPECT_EQ(bar_row(after(i + 1)), steps[i].bar_row);
  }
}

TEST_F(MenuTest, HotKeysMoveToTheNextMatchingItemInEitherCase) {
  WindowHandle m = quiz_menu({"Alpha", "beta", "Bravo", "Charlie", "Bongo", "Quit"});
  int value = run(m, {'b', 'B', 'b', 'b', 'q', 'Q', 'z', kKeyEnter});
  // The b items stand on rows 8, 9 and 11. The search starts after the bar and wraps back to 8;
  // Quit, the single q item, keeps the bar, and z matches nothing.
  const int rows[] = {8, 9, 11, 8, 12, 12, 12};
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bar_row(after(i + 1)), rows[i]);
  }
  EXPECT_EQ(value, 6);
}

TEST_F(MenuTest, ExtendedKeysMatchNoHotKey) {
  // The empty text's hot key is the character 0, which no extended key is.
  WindowHandle m = quiz_menu({"Alpha", "", "Quit"});
  // F1 is 0x3B00, for example: a comparison of the low byte alone would match the empty text's key
  // and move the bar to row 8.
  EXPECT_EQ(run(m, {kKeyF1, kKeyF2, kKeyShiftTab, kKeyIns, kKeyCtrlHome, kKeyEnter}), 1);
  for (size_t i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bar_row(after(i)), 7);
  }
}

TEST_F(MenuTest, ChooseOnKeyAndDefaultValues) {
  texts = {"One", "Two", "Three"};
  WindowHandle m = kit.window_define(-1, -1, -1, -1);
  for (const std::string& t : texts) kit.menu_add_item(t);  // defaults: choose on key
  kit.menu_layout(m, 2, 2);
  const int one = run(m, {kKeyEnter});
  EXPECT_EQ(run(m, {'t'}), one + 1);  // "Two" is chosen by its key at once
  EXPECT_EQ(con.keys_left(), 0u);
  EXPECT_EQ(run(m, {kKeyEnd, kKeyEnter}), one + 2);
}

// A global counter, since an action is a plain function without arguments.
int action_runs = 0;
void count_action() { ++action_runs; }

TEST_F(MenuTest, AnItemWithAnActionRunsItAndTheMenuStays) {
  texts = {"Run", "Done"};
  WindowHandle m = kit.window_define(-1, -1, -1, -1);
  kit.menu_add_item(texts[0]);
  kit.menu_set_item_value(10);
  kit.menu_set_item_action(&count_action);
  kit.menu_add_item(texts[1]);
  kit.menu_set_item_value(20);
  kit.menu_layout(m, 2, 2);
  action_runs = 0;
  // Enter on the first item runs the action twice and its value 10 is not returned; the menu ends
  // on the second item, with 20.
  EXPECT_EQ(run(m, {kKeyEnter, kKeyEnter, kKeyDown, kKeyEnter}), 20);
  EXPECT_EQ(action_runs, 2);
}

TEST_F(MenuTest, RunRestoresTheScreenAndTheCurrentWindow) {
  WindowHandle main = kit.window_define(0, 0, 23, 79);
  kit.window_set_attribute(0x03);
  kit.window_activate(main);
  // 1920 is 24 rows of 80, so each cell that the menu covers and must give back is marked.
  kit.window_write(0, 0, std::string(1920, '#'));
  WindowHandle m = quiz_menu_of(3);
  WindowHandle other = kit.window_define(0, 0, 0, 0);
  kit.window_select(main);
  const CellGrid before = kit.grid();
  for (int key : {kKeyEsc, kKeyEnter, kKeyCtrlC}) {
    SCOPED_TRACE(key);
    run(m, {key});
    EXPECT_TRUE(screen_test::same_cells(kit.grid(), before));
    EXPECT_EQ(kit.window_current(), main);
  }
  (void)other;
}

TEST_F(MenuTest, TextsAreDrawnFromTheCallersStrings) {
  WindowHandle m = quiz_menu({"Old title"});
  // The text is changed after the layout, so a copy taken by then would still show the old one.
  texts[0] = "New title";
  run(m, {kKeyEsc});
  EXPECT_EQ(text(after(0), 7, 24, 9), "New title");
}

// Pointing at the quiz menu (box rows 6 to 24, items from row 7, columns
// 23 to 54): a point on an item moves the bar there, a point on the bar
// chooses it; anything else changes nothing and the menu goes on.
TEST_F(MenuTest, PointingMovesTheBarAndAPointOnTheBarChooses) {
  struct Case {
    const char* name;
    std::vector<int> events;
    int result;
  };
  const Case cases[] = {
      {"point on the bar chooses", {point_code(7, 30)}, 1},
      {"point on another item bars it, a second chooses", {point_code(9, 24), point_code(9, 24)}, 3},
      {"point on an item then Enter", {point_code(10, 50), kKeyEnter}, 4},
      {"the item's blank columns count", {point_code(8, 23), point_code(8, 54)}, 2},
      {"then keys go on from there", {point_code(9, 40), kKeyDown, kKeyEnter}, 4},
      {"the border, the title and outside do nothing",
       {point_code(6, 40), point_code(8, 22), point_code(8, 55), point_code(8, 5), point_code(24, 79), kKeyEnter},
       1},
      {"below the last item inside the screen does nothing", {point_code(12, 30), kKeyEnter}, 1},
      {"Esc after a point still leaves without a choice", {point_code(9, 24), kKeyEsc}, kNoChoice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    texts.clear();
    WindowHandle m = quiz_menu({"Birds" + std::string(25, ' '), "Capitals" + std::string(22, ' '),
                                "Inventors" + std::string(21, ' '), "Painters" + std::string(22, ' '),
                                "Quit" + std::string(26, ' ')});
    for (int e : c.events) con.add_key(e);
    EXPECT_EQ(kit.menu_run(m), c.result);
    EXPECT_EQ(con.keys_left(), 0u);
    kit.window_close(m);
  }
}

TEST_F(MenuTest, APointOnTheBordersOfALongListScrollsIt) {
  WindowHandle m = quiz_menu_of(30);  // 31 items, 17 rows: 7 to 23
  con.add_key(point_code(24, 30));  // the bottom border: item 18 comes into view
  con.add_key(point_code(24, 30));  // item 19
  first_frame = con.frames().size();
  con.add_key(point_code(23, 30));  // the bar, on the last row: chosen
  EXPECT_EQ(kit.menu_run(m), 19);
  EXPECT_EQ(text(after(2), 7, 24, 6), "Quiz 3");
  kit.window_close(m);

  texts.clear();
  m = quiz_menu_of(30);
  con.add_key(kKeyEnd);
  con.add_key(point_code(6, 30));  // the top border: one item back
  con.add_key(kKeyEnter);
  EXPECT_EQ(kit.menu_run(m), 14);
  kit.window_close(m);

  texts.clear();
  m = quiz_menu_of(30);
  con.add_key(point_code(6, 30));  // nothing above the first item
  con.add_key(kKeyEnter);
  EXPECT_EQ(kit.menu_run(m), 1);
}

TEST_F(MenuTest, AMenuThatChoosesOnPointingTakesTheItemAtOnce) {
  WindowHandle m = quiz_menu({"Birds" + std::string(25, ' '), "Capitals" + std::string(22, ' ')});
  kit.window_select(m);
  kit.menu_set_choose_on_point(true);
  con.add_key(point_code(6, 30));  // the border still chooses nothing
  con.add_key(point_code(8, 30));
  EXPECT_EQ(kit.menu_run(m), 2);
  EXPECT_EQ(con.keys_left(), 0u);
}

}  // namespace
}  // namespace screen
