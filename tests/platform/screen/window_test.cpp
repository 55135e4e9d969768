/*
 * Checks a window manager for a text screen by driving it and reading back the cells it paints.
 * The fixture joins a WindowKit to a HeadlessConsole: calls go into the kit, cells are read
 * through g(), and keys, bells and presented frames go through con. The kit works on one current
 * window: window_define makes it, setters and writes act on it, and window_activate puts it on the
 * screen. The message box tests queue a key before the call, since the box waits for one.
 */
#include <gtest/gtest.h>

#include "platform/console/headless_console.h"
#include "platform/screen/window_kit.h"
#include "platform/screen/screen_text.h"

namespace screen {
namespace {

using screen_test::attr;
using screen_test::filled;
using screen_test::text;

class WindowTest : public ::testing::Test {
 protected:
  // Every test starts from blank cells in 0x0F, which the checks just outside a window rely on.
  WindowTest() : kit(con) { kit.screen_clear(); }
  const console::CellGrid& g() const { return kit.grid(); }

  // A window kept as the status line is, and one that keeps nothing as the
  // main window does.
  WindowHandle status() {
    // Nothing shows until the caller activates the handle. The two setters must follow
    // window_define, because they act on the window it has just made current.
    WindowHandle h = kit.window_define(22, 0, 24, 79);
    kit.window_set_attribute(0x0F);
    kit.window_keep_contents();
    return h;
  }

  // Declared before kit because members are constructed in this order and kit takes the console in
  // its constructor.
  console::HeadlessConsole con;
  WindowKit kit;
};

TEST_F(WindowTest, ScreenClearBlanksEveryCellInBrightWhite) {
  kit.window_define(0, 0, 24, 79);
  kit.window_set_attribute(0x4F);
  kit.window_activate(kit.window_current());
  kit.screen_clear();
  EXPECT_TRUE(filled(g(), 0, 0, 24, 79, ' ', 0x0F));
}

// Defining touches no cell, so the attribute can still be changed before window_activate paints.
// Both corners are inclusive: rows 2 to 4 and columns 3 to 10 are filled, while row 1 and column
// 11 keep the cleared 0x0F.
TEST_F(WindowTest, DefineMakesAnUnshownCurrentWindowWithDefaults) {
  WindowHandle h = kit.window_define(2, 3, 4, 10);
  EXPECT_GT(h, 0);
  EXPECT_EQ(kit.window_current(), h);
  EXPECT_EQ(kit.window_attribute(), 0x0F);
  EXPECT_TRUE(filled(g(), 0, 0, 24, 79, ' ', 0x0F));
  kit.window_set_attribute(0x1E);
  kit.window_activate(h);
  EXPECT_TRUE(filled(g(), 2, 3, 4, 10, ' ', 0x1E));
  EXPECT_EQ(attr(g(), 1, 3), 0x0F);
  EXPECT_EQ(attr(g(), 2, 11), 0x0F);
}

// A bottom of 5 above top 20 is taken as row 24, and a right of 3 left of column 70 as column 79.
TEST_F(WindowTest, BottomAboveTopAndRightLeftOfLeftReachTheScreenEdge) {
  WindowHandle h = kit.window_define(20, 70, 5, 3);
  kit.window_set_attribute(0x70);
  kit.window_activate(h);
  EXPECT_TRUE(filled(g(), 20, 70, 24, 79, ' ', 0x70));
  EXPECT_EQ(attr(g(), 19, 70), 0x0F);
  EXPECT_EQ(attr(g(), 20, 69), 0x0F);
}

TEST_F(WindowTest, BorderShrinksTheInteriorAndTitleIsCentredOnTheTopLine) {
  WindowHandle h = kit.window_define(22, 20, 24, 61);
  kit.window_set_attribute(0x30);
  kit.window_set_border(kBorderSingle, 0x31);
  kit.window_set_title(0, -1, " Hi ", 0x4F);
  kit.window_activate(h);
  // 42 columns wide: the title starts (42 - 4) / 2 = 19 columns in.
  EXPECT_EQ(text(g(), 22, 39, 4), " Hi ");
  EXPECT_EQ(attr(g(), 22, 39), 0x4F);
  EXPECT_EQ(text(g(), 22, 20, 3), "\xDA\xC4\xC4");
  EXPECT_EQ(text(g(), 22, 61, 1), "\xBF");
  EXPECT_EQ(text(g(), 23, 20, 1), "\xB3");
  EXPECT_EQ(text(g(), 23, 61, 1), "\xB3");
  EXPECT_EQ(text(g(), 24, 20, 2), "\xC0\xC4");
  EXPECT_EQ(text(g(), 24, 61, 1), "\xD9");
  EXPECT_EQ(attr(g(), 24, 61), 0x31);
  EXPECT_TRUE(filled(g(), 23, 21, 23, 60, ' ', 0x30));
  // The single interior row is row 23, columns 21 to 60; a 41st character
  // wraps back to its first cell.
  kit.window_write(0, 0, std::string(40, 'x') + "y");
  EXPECT_EQ(text(g(), 23, 21, 1), "y");
  EXPECT_EQ(text(g(), 23, 22, 39), std::string(39, 'x'));
  EXPECT_EQ(text(g(), 24, 21, 1), "\xC4");
}

// The second border takes the place of the first and does not shrink the interior again: window
// position 0, 0 is still screen 6, 6, one cell in from the corner at 5, 5.
TEST_F(WindowTest, ReplacingABorderKeepsTheInterior) {
  WindowHandle h = kit.window_define(5, 5, 9, 20);
  kit.window_set_border(kBorderSingle, 0x0F);
  kit.window_set_border(kBorderDouble, 0x0F);
  kit.window_activate(h);
  kit.window_write(0, 0, "A");
  EXPECT_EQ(text(g(), 6, 6, 1), "A");
  EXPECT_EQ(text(g(), 5, 5, 1), "\xC9");
}

// A column past the right edge moves to the first column of the next row, and a row past the
// bottom becomes row 0. So 2, 9 lands on screen 10, 10, while 7, 1 keeps its column and lands on
// 10, 11.
TEST_F(WindowTest, WritesWrapAndStayInsideTheWindow) {
  WindowHandle h = kit.window_define(10, 10, 12, 14);  // 3 rows of 5
  kit.window_activate(h);
  struct Case {
    int row, column;
    const char* text;
    int screen_row, screen_column;  // where the first character lands
  } cases[] = {
      {0, 0, "a", 10, 10},
      {-3, -7, "b", 10, 10},  // negative coordinates count as 0
      {1, 4, "c", 11, 14},
      {2, 9, "d", 10, 10},    // past the right edge of the last row: row 0
      {7, 1, "e", 10, 11},    // past the last row: row 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    kit.window_clear(0);
    kit.window_write(c.row, c.column, c.text);
    EXPECT_EQ(text(g(), c.screen_row, c.screen_column, 1), c.text);
  }
  kit.window_clear(0);
  kit.window_write(1, 3, "12345");
  EXPECT_EQ(text(g(), 11, 13, 2), "12");
  EXPECT_EQ(text(g(), 12, 10, 3), "345");
  kit.window_write(2, 3, "wxyz");
  EXPECT_EQ(text(g(), 12, 13, 2), "wx");
  EXPECT_EQ(text(g(), 10, 10, 2), "yz");
  EXPECT_EQ(text(g(), 10, 15, 1), " ");  // nothing outside the window
}

// The bottom of 30 lies beyond screen row 24, yet the window counts its rows down to it. The 30
// characters take screen rows 24 to 26, so ten show and twenty are dropped instead of wrapping
// back to row 23.
TEST_F(WindowTest, CharactersPastTheScreenAreDropped) {
  WindowHandle h = kit.window_define(23, 70, 30, 79);
  kit.window_activate(h);
  kit.window_write(1, 0, std::string(30, 'z'));
  EXPECT_EQ(text(g(), 24, 70, 10), std::string(10, 'z'));
  EXPECT_EQ(text(g(), 23, 70, 10), std::string(10, ' '));
}

// The sign counts towards the width: -123 fills a width of 4 exactly, while -1234 needs 5 and
// shows four asterisks instead of a cut number.
TEST_F(WindowTest, WriteIntRightAlignsOrShowsAsterisks) {
  WindowHandle h = kit.window_define(0, 0, 0, 79);
  kit.window_activate(h);
  struct Case {
    int value, width;
    const char* shown;
  } cases[] = {
      {12345, 4, "****"}, {7, 5, "    7"}, {-5, 5, "   -5"},  {0, 3, "  0"},
      {-123, 4, "-123"},  {-1234, 4, "****"}, {32767, 5, "32767"}, {100, 3, "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    kit.window_clear(0);
    kit.window_write_int(0, 2, c.value, c.width);
    EXPECT_EQ(text(g(), 0, 2, c.width), c.shown);
    EXPECT_EQ(text(g(), 0, 2 + c.width, 1), " ");
  }
}

// In 80 columns, 45 characters start at (80 - 45) / 2 = 17 and 20 start at 30. These checks read
// one cell early, so the blank in front fixes the exact start.
TEST_F(WindowTest, WriteCentredRoundsDownAndStartsWideTextsAtZero) {
  WindowHandle h = kit.window_define(0, 0, 1, 79);
  kit.window_activate(h);
  kit.window_write_centred(0, std::string(45, 'a'));
  EXPECT_EQ(text(g(), 0, 16, 2), " a");
  kit.window_write_centred(1, std::string(20, 'b'));
  EXPECT_EQ(text(g(), 1, 29, 2), " b");
  // Without this, the run of a in columns 17 to 61 would still hold column 28, which the next
  // check expects to be blank.
  kit.window_clear(0);
  kit.window_write_centred(0, std::string(21, 'c'));
  EXPECT_EQ(text(g(), 0, 28, 2), " c");  // 59 / 2 rounds down
  kit.window_clear(0);
  kit.window_write_centred(0, std::string(85, 'd'));
  EXPECT_EQ(text(g(), 0, 0, 80), std::string(80, 'd'));
  EXPECT_EQ(text(g(), 1, 0, 6), "ddddd ");
}

TEST_F(WindowTest, ClearFillsFromARowInTheCurrentAttribute) {
  WindowHandle h = kit.window_define(3, 3, 6, 8);
  kit.window_activate(h);
  kit.window_write(0, 0, "abcdefghijklmnopqrstuvwx");
  kit.window_set_attribute(0x21);
  // Window row 2 is screen row 5, so the last two of the four rows are blanked and the letters
  // above stay.
  kit.window_clear(2);
  EXPECT_EQ(text(g(), 4, 3, 6), "ghijkl");
  EXPECT_TRUE(filled(g(), 5, 3, 6, 8, ' ', 0x21));
}

TEST_F(WindowTest, ActivatingTheShownTopWindowChangesNothing) {
  WindowHandle h = kit.window_define(2, 2, 6, 30);
  kit.window_set_border(kBorderDouble, 0x0F);
  kit.window_activate(h);
  kit.window_write(0, 0, "keep me");
  // auto drops the reference that g() returns, so this is a copy of the grid and later painting
  // cannot change it.
  const auto before = g();
  kit.window_set_attribute(0x4F);
  kit.window_activate(h);
  EXPECT_TRUE(screen_test::same_cells(g(), before));
}

TEST_F(WindowTest, ActivatingAWindowThatKeepsNothingClearsIt) {
  WindowHandle main = kit.window_define(0, 0, 23, 79);
  kit.window_set_attribute(0x1F);
  kit.window_activate(main);
  kit.window_write(0, 0, "header");
  WindowHandle pop = kit.window_define(5, 5, 8, 20);
  kit.window_save_under();
  kit.window_activate(pop);
  // Activating pop left it current, so main has to be selected before the attribute call reaches
  // it. Main is shown but no longer on top, which is why activating it repaints its whole
  // rectangle, pop's cells included.
  kit.window_select(main);
  kit.window_set_attribute(0x07);
  kit.window_activate(main);
  EXPECT_TRUE(filled(g(), 0, 0, 23, 79, ' ', 0x07));
  EXPECT_EQ(kit.window_current(), main);
}

TEST_F(WindowTest, TakingAwayABorderedPopupRestoresEveryCell) {
  WindowHandle main = kit.window_define(0, 0, 23, 79);
  kit.window_set_attribute(0x1F);
  kit.window_activate(main);
  for (int r = 0; r < 24; ++r) {
    // Each row gets its own letter and attribute, A in 1 up to X in 24, so a cell restored from
    // the wrong row makes the comparison fail.
    kit.window_set_attribute(static_cast<uint8_t>(r + 1));
    kit.window_write(r, 0, std::string(80, static_cast<char>('A' + r)));
  }
  const auto before = g();
  WindowHandle pop = kit.window_define(4, 10, 12, 50);
  kit.window_set_border(kBorderDouble, 0x4E);
  kit.window_set_title(0, -1, " T ", 0x70);
  kit.window_save_under();
  kit.window_activate(pop);
  kit.window_write(1, 1, "inside");
  EXPECT_EQ(text(g(), 4, 10, 1), "\xC9");
  kit.window_deactivate(pop);
  EXPECT_TRUE(screen_test::same_cells(g(), before));
  EXPECT_EQ(kit.window_current(), main);
}

// plain covers block and the right part of the status line. With no saved cells to put back,
// taking it away redraws the windows that keep their contents from their copies, and cells that no
// such window covers stay in 0x25.
TEST_F(WindowTest, AWindowThatNeitherKeepsNorSavesLeavesItsFillAndRedrawsKeptWindows) {
  WindowHandle st = status();
  kit.window_activate(st);
  kit.window_write(1, 0, "Ann 100");
  WindowHandle block = kit.window_define(16, 59, 19, 75);
  kit.window_set_attribute(0x1F);
  kit.window_keep_contents();
  kit.window_activate(block);
  kit.window_write(0, 0, "block");
  WindowHandle plain = kit.window_define(15, 50, 24, 79);
  kit.window_set_attribute(0x25);
  kit.window_activate(plain);
  kit.window_write(0, 0, "cover");
  EXPECT_EQ(text(g(), 23, 0, 7), "Ann 100");
  kit.window_deactivate(plain);
  EXPECT_EQ(text(g(), 23, 0, 7), "Ann 100");
  EXPECT_EQ(text(g(), 16, 59, 5), "block");
  EXPECT_EQ(attr(g(), 16, 59), 0x1F);
  // The rest of its rectangle stays filled in its own attribute.
  EXPECT_TRUE(filled(g(), 15, 50, 15, 79, ' ', 0x25));
  EXPECT_TRUE(filled(g(), 16, 50, 21, 58, ' ', 0x25));
  EXPECT_EQ(attr(g(), 22, 50), 0x0F);  // the status line's copy covers row 22
  EXPECT_EQ(kit.window_current(), block);
}

// a is below b when it goes, so its saved cells are not put back. Rows 20 and 21 keep its 0x61
// fill, while row 22 shows the status line again because that window keeps its contents.
TEST_F(WindowTest, APopupTakenAwayUnderAnotherLeavesItsFill) {
  WindowHandle st = status();
  kit.window_activate(st);
  kit.window_write(0, 0, "status");
  WindowHandle a = kit.window_define(20, 0, 23, 10);
  kit.window_set_attribute(0x61);
  kit.window_save_under();
  kit.window_activate(a);
  WindowHandle b = kit.window_define(0, 40, 3, 50);
  kit.window_save_under();
  kit.window_activate(b);
  kit.window_deactivate(a);
  EXPECT_TRUE(filled(g(), 20, 0, 21, 10, ' ', 0x61));
  EXPECT_EQ(text(g(), 22, 0, 6), "status");
  EXPECT_EQ(kit.window_current(), b);  // the top window, shown
}

TEST_F(WindowTest, KeptCopyIsTakenOnlyWhenAnotherWindowIsActivatedOrOneTakenAway) {
  WindowHandle st = status();
  kit.window_activate(st);
  kit.window_write(1, 0, "A");
  WindowHandle pop = kit.window_define(10, 10, 12, 12);
  kit.window_activate(pop);  // the status copy is taken here
  // Selecting changes the current window but leaves pop on top. Neither the write nor activating
  // cover renews the status copy, which still holds A.
  kit.window_select(st);
  kit.window_write(1, 0, "B");  // straight to the screen, not to the copy
  EXPECT_EQ(text(g(), 23, 0, 1), "B");
  WindowHandle cover = kit.window_define(20, 0, 24, 5);
  kit.window_activate(cover);
  kit.window_deactivate(cover);  // neither keeps nor saves: kept windows redrawn
  EXPECT_EQ(text(g(), 23, 0, 1), "A");
}

// plain covers rows 22 and 23 of the status window. Activating the status window again draws its
// copy over them, where a window that keeps nothing would be blanked.
TEST_F(WindowTest, ReactivatingAShownKeptWindowPutsBackItsCopy) {
  WindowHandle st = status();
  kit.window_activate(st);
  kit.window_write(0, 0, "status line");
  WindowHandle plain = kit.window_define(20, 0, 23, 79);
  kit.window_activate(plain);
  kit.window_activate(st);
  EXPECT_EQ(text(g(), 22, 0, 11), "status line");
  EXPECT_TRUE(filled(g(), 20, 0, 21, 79, ' ', 0x0F));
}

TEST_F(WindowTest, DeactivateGivesCurrencyToTheShownTopElseKeepsTheCurrentWindow) {
  WindowHandle a = kit.window_define(0, 0, 5, 5);
  kit.window_save_under();
  kit.window_activate(a);
  // Defining b makes it current while a is still the one window on the screen.
  WindowHandle b = kit.window_define(10, 10, 15, 15);
  kit.window_save_under();
  EXPECT_EQ(kit.window_current(), b);
  kit.window_deactivate(a);  // a was the only window shown: none is left on top
  EXPECT_EQ(kit.window_current(), b);
  kit.window_deactivate(b);  // not shown: nothing happens
  EXPECT_EQ(kit.window_current(), b);
  kit.window_activate(a);
  kit.window_activate(b);
  kit.window_select(a);
  kit.window_deactivate(b);
  EXPECT_EQ(kit.window_current(), a);
}

TEST_F(WindowTest, SelectWritesWithoutRaising) {
  WindowHandle st = status();
  kit.window_activate(st);
  WindowHandle pop = kit.window_define(20, 0, 24, 20);
  kit.window_set_attribute(0x70);
  kit.window_save_under();
  kit.window_activate(pop);
  // The return value is the window that was current before, so a caller can go back to it.
  EXPECT_EQ(kit.window_select(st), pop);
  kit.window_write(1, 2, "42");
  EXPECT_EQ(text(g(), 23, 2, 2), "42");  // even over the pop-up
  EXPECT_EQ(attr(g(), 23, 2), 0x0F);
  EXPECT_EQ(attr(g(), 23, 10), 0x70);
  kit.window_deactivate(pop);
  EXPECT_EQ(kit.window_current(), st);
}

// The busy flash's paint: the cells and the window's state as select,
// attribute and clear leave them, the stacking as it was.
TEST_F(WindowTest, PaintFillsTheInteriorAndMakesTheWindowCurrentWithoutRaisingIt) {
  WindowHandle block = kit.window_define(1, 5, 4, 21);
  kit.window_keep_contents();
  kit.window_activate(block);
  WindowHandle other = kit.window_define(6, 5, 9, 21);
  kit.window_activate(other);
  kit.window_write(0, 3, "top");
  kit.window_paint(block, 0x50);
  EXPECT_TRUE(filled(g(), 1, 5, 4, 21, ' ', 0x50));
  EXPECT_EQ(text(g(), 6, 8, 3), "top");
  EXPECT_EQ(kit.window_current(), block);
  EXPECT_EQ(kit.window_attribute(), 0x50);
  kit.window_write(1, 0, "x");  // into the painted window
  EXPECT_EQ(text(g(), 2, 5, 1), "x");
  // other keeps nothing, so had the paint raised block above it, this call would blank it and wipe
  // out the word.
  kit.window_activate(other);  // still on top: nothing redrawn
  EXPECT_EQ(text(g(), 6, 8, 3), "top");
  kit.window_paint(0, 0x30);  // no such window: nothing happens
  EXPECT_EQ(kit.window_current(), other);
}

TEST_F(WindowTest, ClosingTheCurrentWindowMakesTheTopCurrent) {
  WindowHandle a = kit.window_define(0, 0, 5, 5);
  kit.window_activate(a);
  WindowHandle b = kit.window_define(10, 10, 15, 15);
  // b was defined but not activated, so a is the top shown window and becomes current; the write
  // then lands in a without a select.
  kit.window_close(b);
  EXPECT_EQ(kit.window_current(), a);
  kit.window_write(0, 0, "ok");  // a closed handle is no longer used
  EXPECT_EQ(text(g(), 0, 0, 2), "ok");
}

TEST_F(WindowTest, CursorIsRelativeToTheInteriorAndNegativeHidesIt) {
  WindowHandle h = kit.window_define(4, 21, 19, 56);
  kit.window_set_border(kBorderSingle, 0x30);
  // The border moves the interior to row 5, column 22, so the cursor goes to 5 + 1 = 6 and 22 + 20
  // = 42. The window was not activated: being current is enough.
  kit.cursor_set(1, 20);
  EXPECT_FALSE(g().cursor_hidden);
  EXPECT_EQ(g().cursor_row, 6);
  EXPECT_EQ(g().cursor_column, 42);
  kit.cursor_set(-1, 0);
  EXPECT_TRUE(g().cursor_hidden);
  (void)h;
}

// Handle 0 stands for no window. Clear and write then use screen coordinates, and the b of ab
// lands in the last cell, row 24, column 79.
TEST_F(WindowTest, OperationsBeforeAnyWindowActOnTheWholeScreen) {
  EXPECT_EQ(kit.window_current(), 0);
  kit.cursor_set(-1, -1);
  EXPECT_TRUE(g().cursor_hidden);
  kit.window_set_attribute(0x07);
  kit.window_clear(0);
  EXPECT_TRUE(filled(g(), 0, 0, 24, 79, ' ', 0x07));
  kit.window_write(24, 78, "ab");
  EXPECT_EQ(text(g(), 24, 78, 2), "ab");
}

TEST_F(WindowTest, KeysAndBellGoThroughTheConsole) {
  con.add_key(console::kKeyF1);
  EXPECT_TRUE(kit.key_waiting());
  EXPECT_EQ(kit.key_read(), console::kKeyF1);
  kit.beep();
  EXPECT_EQ(con.bells(), 1);
  // Compares addresses: the kit hands out the console's own grid, not a copy.
  EXPECT_EQ(&con.screen(), &kit.grid());
}

class MessageBoxTest : public WindowTest {};

// The box is 44 + 6 = 50 wide and 7 + 4 = 11 high, so it starts at column (80 - 50) / 2 = 15 and
// row (25 - 11) / 2 = 7. Text begins two rows down and three columns in, at 9, 18.
TEST_F(MessageBoxTest, SevenLinesOfFortyFourAreCentred) {
  WindowHandle main = kit.window_define(0, 0, 23, 79);
  kit.window_set_attribute(0x1F);
  kit.window_activate(main);
  kit.window_write(0, 0, std::string(24 * 80, '.'));
  const auto before = g();
  std::string longest(44, 'L');
  // Queued first because message_box waits for a key and takes the box down before it returns; the
  // box can then be read only from the recorded frames.
  con.add_key('k');
  int key = kit.message_box("Title", {"one", "two", "three", longest, "five", "six", "seven"});
  EXPECT_EQ(key, 'k');
  ASSERT_FALSE(con.frames().empty());
  const console::CellGrid& shown = con.frames().back();  // presented while waiting
  EXPECT_EQ(text(shown, 7, 15, 1), "\xC9");
  EXPECT_EQ(text(shown, 7, 64, 1), "\xBB");
  EXPECT_EQ(text(shown, 17, 15, 1), "\xC8");
  EXPECT_EQ(text(shown, 17, 64, 1), "\xBC");
  EXPECT_EQ(text(shown, 7, 36, 7), "\xCDTitle\xCD");  // (50 - 5) / 2 = 22 in
  EXPECT_EQ(text(shown, 9, 18, 3), "one");
  EXPECT_EQ(text(shown, 12, 18, 44), longest);
  EXPECT_EQ(text(shown, 15, 18, 6), "seven ");
  EXPECT_TRUE(filled(shown, 8, 16, 8, 63, ' ', 0x0F));
  EXPECT_TRUE(filled(shown, 16, 16, 16, 63, ' ', 0x0F));
  EXPECT_EQ(attr(shown, 12, 18), 0x0F);
  EXPECT_EQ(text(shown, 6, 15, 1), ".");
  EXPECT_EQ(text(shown, 18, 15, 1), ".");
  EXPECT_TRUE(shown.cursor_hidden);
  EXPECT_TRUE(screen_test::same_cells(g(), before));
  EXPECT_EQ(kit.window_current(), main);
}

TEST_F(MessageBoxTest, NoLinesShowsTheTitleAsTheOnlyLine) {
  con.add_key(console::kKeyEsc);
  kit.message_box("Press Any Key...", {});
  const console::CellGrid& shown = con.frames().back();
  // n = 1, L = 16: rows 10 to 14, columns 29 to 50.
  EXPECT_EQ(text(shown, 10, 29, 3), "\xC9\xCD\xCD");
  EXPECT_EQ(text(shown, 12, 32, 16), "Press Any Key...");
  EXPECT_EQ(text(shown, 14, 50, 1), "\xBC");
}

TEST_F(MessageBoxTest, WorksBeforeAnyWindowAndReturnsExtendedKeys) {
  con.add_key(console::kKeyF2);
  const auto before = g();
  // An empty string among the lines is accepted, and so is an empty title.
  std::vector<std::string> lines = {"GW.DBF", "", "Press Any Key..."};
  EXPECT_EQ(kit.message_box_lines("", lines), console::kKeyF2);
  EXPECT_TRUE(screen_test::same_cells(g(), before));
  EXPECT_EQ(kit.window_current(), 0);
}

// No key is queued, so the console's script runs out and the box returns the hang-up key instead
// of waiting on.
TEST_F(MessageBoxTest, HangUpEndsTheBox) {
  EXPECT_EQ(kit.message_box("x", {"y"}), console::kKeyHangUp);
  EXPECT_TRUE(con.script_ran_out());
}

}  // namespace
}  // namespace screen
