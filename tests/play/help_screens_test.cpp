/*
 * Runs show_help over a filled board and checks what the player sees while it waits and what is
 * left once a key closes it. Each parameterised run copies the screen, queues a key, calls
 * show_help, then reads the help from the last frame the console recorded and the restored screen
 * from the live grid. The expected window corners and texts come from a table indexed by the test
 * parameter. A second test tries several closing keys and makes sure that one key is used up and
 * no more. Keys must be queued before the call, because the headless console answers from its
 * script.
 */
#include "play/help_screens.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/console/keys.h"
#include "play/board.h"
#include "play/play_fixture.h"

namespace {

using namespace play;

using play_test::Stage;

// Corners are screen cells and belong to the window, so the interior is two cells smaller each
// way. Interior row 0 lies at screen row top + 1, and rows missing from the map are expected to be
// blank.
struct HelpCase {
  HelpContext context;
  int top, left, bottom, right;
  std::map<int, std::string> rows;  // interior row -> text from column 1
};

// The suite picks entries by position, so a new entry also needs a wider range in the
// instantiation below. The last interior row is left out of each map because the closing prompt is
// checked there instead.
const HelpCase kCases[] = {
    {HelpContext::kSetup, 1, 8, 23, 72,
     {{1, "At least one player's name must be entered."},
      {3, "Use Help List? - If you answer N, you will be required to"},
      {4, "type the answer in the Answer Box. If you answer Y you may"},
      {5, "press ENTER on a blank Answer Box to select from a list of"},
      {6, "answers."},
      {8, "Display Clues One At A Time? - If you answer N, all clues"},
      {9, "for a selected block will be displayed at once and each"},
      {10, "block will be worth 100 points. If you answer Y the clues"},
      {11, "will be displayed a line at a time and the point value will"},
      {12, "decrease by 5 points for each clue line displayed."},
      {14, "Create Study Sheet? - If you answer Y the program will track"},
      {15, "missed blocks and when you return to the Quiz Menu you will"},
      {16, "be given the option of printing a study sheet containing all"},
      {17, "of the missed items. In 2 player mode separate study sheets"},
      {18, "will be created for each player."}}},
    {HelpContext::kBoard, 5, 10, 19, 70,
     {{1, "If there are two players, the player's name will flash"},
      {2, "to indicate whose turn it is.  Move the block cursor,"},
      {3, "using the cursor keys, to an empty block. Press ENTER"},
      {4, "to select the block.  You may reveal the answer to a"},
      {5, "block by pressing F2 or ?.  Revealing an answer will not"},
      {6, "result in the loss of a turn and no points will be lost"},
      {7, "or gained.  In 2 player mode, if a player answers four"},
      {8, "blocks in a row either across, up and down, or diagonally"},
      {9, "that player will receive an additional 50 points."},
      {10, "You may return to the Quiz Menu by pressing ESC."}}},
    {HelpContext::kClues, 5, 10, 19, 70,
     {{1, "You may enter an answer by pressing ENTER, or receive"},
      {2, "another clue by pressing the DOWN ARROW or SPACE BAR."},
      {3, "Each additional clue will reduce the point value of that"},
      {4, "block by 5 points. The number of clues is indicated by"},
      {5, "the size of the clue window. On the last clue the answer"},
      {6, "box will appear automatically. A player's turn continues"},
      {7, "until there are no more clues, the correct answer is"},
      {8, "is given, or ESC is pressed."}}},
    {HelpContext::kAnswer, 5, 10, 19, 70,
     {{1, "You may type an answer or if you answered Y to Use Help"},
      {2, "List?, you may leave the field blank and press ENTER to"},
      {3, "access the Help List. To select an answer from the List"},
      {4, "highlight the answer and press ENTER. A wrong answer will"},
      {5, "not end a player's turn as long as there are more clues"},
      {6, "available.  However, 10 points will be deducted from the"},
      {7, "player's total score for each wrong answer. The total"},
      {8, "score will never go below zero."}}},
};

// Exactly 41 bytes, counting the two CP437 arrowheads; the centring sum and the column check in
// the test use that length as a plain number.
const std::string kBottomLine = "\x11 Press Any Key To Exit The Help Screen \x10";

// A screen worth restoring: the board frame, named blocks of several
// colours and a status line.
void busy_screen(Stage& st) {
  // The windows have to be shown before anything is drawn into them. show_board ends on block 16's
  // window, so the main window is selected again before its colour is set.
  st.show_board();
  st.wk.window_select(st.s.frame.windows.main_window);
  st.wk.window_set_attribute(st.s.frame.colours.attr_board);
  draw_board_frame(st.s.wk);
  // The remainder of k by 3 spreads the states: blocks 1, 4, 7 go to player 1, blocks 2, 5, 8 to
  // player 2, and 3, 6, 9 are revealed. Revealed blocks share player 2's colour here, which is
  // enough to make neighbouring cells differ.
  for (int k = 1; k <= 16; ++k) {
    BlockRecord& b = st.s.game.blocks[k];
    b.name1 = "Name" + std::to_string(k);
    b.name2 = "Second";
    b.state = k % 3 == 0 ? BlockState::kRevealed : won_by(static_cast<int16_t>(k % 3));
    b.attribute = k % 3 == 1 ? st.s.frame.colours.attr_block_player1 : st.s.frame.colours.attr_block_player2;
    draw_block(st.s.wk, st.s.frame.colours, st.s.game, k, static_cast<uint8_t>(b.attribute), false);
  }
  // The status line is drawn from these values, so they are set by hand before the call that draws
  // it.
  st.s.data.quizzes.quiz_titles[0] = "A Quiz";
  st.s.game.player_name[1] = "Ann";
  st.s.game.score_column[1] = 7;
  draw_status_line(st.s.wk, st.s.frame, st.s.data.quizzes, st.s.game);
  // Block 6 is drawn a second time in the normal colour with the last flag set, so the saved
  // screen also holds one block unlike the rest.
  draw_block(st.s.wk, st.s.frame.colours, st.s.game, 6, st.s.frame.colours.attr_normal, true);
}

// The first parameter is an index into kCases, the second chooses the colour or the mono display.
class HelpScreenTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(HelpScreenTest, ShowsItsTextAndRestoresTheScreen) {
  const HelpCase& hc = kCases[std::get<0>(GetParam())];
  Stage st(std::get<1>(GetParam()));
  busy_screen(st);
  const screen::WindowHandle caller = st.wk.window_current();
  // This must be a copy: grid() returns a reference to the live screen, which show_help changes.
  const console::CellGrid before = st.grid();
  st.console.add_key('x');

  show_help(st.s.wk, st.s.frame.colours, hc.context);

  SCOPED_TRACE("context " + std::to_string(static_cast<int>(hc.context)));
  // The live grid no longer holds the help once show_help has returned, so its picture comes from
  // the frame recorded when it asked for the key.
  const console::CellGrid& shown = st.last_frame();
  const uint8_t attr = st.s.frame.colours.attr_menu;
  for (int r = hc.top; r <= hc.bottom; ++r) {
    for (int c = hc.left; c <= hc.right; ++c) {
      ASSERT_EQ(shown.cells[r][c].attr, attr) << r << "," << c;
    }
  }
  // CP437 double-line pieces: four corners, then a sample of the horizontal and vertical edges
  // next to them.
  EXPECT_EQ(shown.cells[hc.top][hc.left].ch, 0xC9);
  EXPECT_EQ(shown.cells[hc.top][hc.right].ch, 0xBB);
  EXPECT_EQ(shown.cells[hc.bottom][hc.left].ch, 0xC8);
  EXPECT_EQ(shown.cells[hc.bottom][hc.right].ch, 0xBC);
  EXPECT_EQ(shown.cells[hc.top][hc.left + 1].ch, 0xCD);
  EXPECT_EQ(shown.cells[hc.bottom][hc.right - 1].ch, 0xCD);
  EXPECT_EQ(shown.cells[hc.top + 1][hc.left].ch, 0xBA);
  EXPECT_EQ(shown.cells[hc.bottom - 1][hc.right].ch, 0xBA);
  EXPECT_EQ(Stage::text_of(shown, hc.top, 33, 14), " Gridwit Help ");

  // Every interior row, blanks included.
  const int width = hc.right - hc.left - 1;
  // Index of the last interior row, counted from 0. For the board help, 19 - 5 - 2 = 12, which is
  // screen row 5 + 1 + 12 = 18, just above the bottom edge.
  const int last_row = hc.bottom - hc.top - 2;
  for (int r = 0; r <= last_row; ++r) {
    std::string expected(static_cast<size_t>(width), ' ');
    if (r == last_row) {
      // Centres the prompt in the interior. A window from column 10 to 70 has width 59 and an
      // offset of (59 - 41) / 2 = 9; the set-up help has width 63 and offset 11.
      expected.replace(static_cast<size_t>((width - 41) / 2), 41, kBottomLine);
    } else if (auto it = hc.rows.find(r); it != hc.rows.end()) {
      expected.replace(1, it->second.size(), it->second);
    }
    EXPECT_EQ(Stage::text_of(shown, hc.top + 1 + r, hc.left + 1, width), expected) << "row " << r;
  }
  // Both window widths put the prompt at screen column 20 (11 + 9 and 9 + 11), so a fixed column
  // checks the sums above independently.
  EXPECT_EQ(Stage::text_of(shown, hc.bottom - 1, 20, 41), kBottomLine);

  // Gone again: every cell as it was, the key used up, the caller's window
  // current.
  for (int r = 0; r < console::kRows; ++r) {
    for (int c = 0; c < console::kColumns; ++c) {
      ASSERT_EQ(st.cell(r, c), before.cells[r][c]) << r << "," << c;
    }
  }
  EXPECT_EQ(st.console.keys_left(), 0u);
  EXPECT_EQ(st.wk.window_current(), caller);
}

// Range(0, 4) stops before 4, giving indexes 0 to 3; with both displays that makes eight tests.
INSTANTIATE_TEST_SUITE_P(AllContexts, HelpScreenTest,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Bool()));

// The list holds keys that have a meaning elsewhere in the game, such as F2 and '?' for revealing
// a block, to show that the help screen swallows them. The int braces give the list one element
// type, which a braced range needs.
TEST(HelpScreen, AnyKeyClosesItAndDoesNothingElse) {
  for (int key : {int{console::kKeyEsc}, int{console::kKeyF1}, int{console::kKeyF2},
                  int{console::kKeyUp}, int{console::kKeyEnter}, int{'?'}}) {
    Stage st;
    busy_screen(st);
    const console::CellGrid before = st.grid();
    st.console.add_key(key);
    st.console.add_key('z');  // must still be waiting afterwards
    show_help(st.s.wk, st.s.frame.colours, HelpContext::kBoard);
    EXPECT_EQ(st.console.keys_left(), 1u) << key;
    EXPECT_TRUE(st.grid().cells == before.cells) << key;
  }
}

}  // namespace
