// The help screens shown by F1: one fixed text per place in the game, in a
// pop-up that saves what it covers, so the caller's screen comes back cell
// for cell when the player presses a key.
#include "play/help_screens.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace play {
namespace {

struct HelpLine {
  int row;
  std::string_view text;
};

// The texts keep their double blanks after some full stops, and the repeated
// "is" at the start of the last line of the clue help.
constexpr HelpLine kSetupLines[] = {
    {1, "At least one player's name must be entered."},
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
    {18, "will be created for each player."},
};

constexpr HelpLine kBoardLines[] = {
    {1, "If there are two players, the player's name will flash"},
    {2, "to indicate whose turn it is.  Move the block cursor,"},
    {3, "using the cursor keys, to an empty block. Press ENTER"},
    {4, "to select the block.  You may reveal the answer to a"},
    {5, "block by pressing F2 or ?.  Revealing an answer will not"},
    {6, "result in the loss of a turn and no points will be lost"},
    {7, "or gained.  In 2 player mode, if a player answers four"},
    {8, "blocks in a row either across, up and down, or diagonally"},
    {9, "that player will receive an additional 50 points."},
    {10, "You may return to the Quiz Menu by pressing ESC."},
};

constexpr HelpLine kClueLines[] = {
    {1, "You may enter an answer by pressing ENTER, or receive"},
    {2, "another clue by pressing the DOWN ARROW or SPACE BAR."},
    {3, "Each additional clue will reduce the point value of that"},
    {4, "block by 5 points. The number of clues is indicated by"},
    {5, "the size of the clue window. On the last clue the answer"},
    {6, "box will appear automatically. A player's turn continues"},
    {7, "until there are no more clues, the correct answer is"},
    {8, "is given, or ESC is pressed."},
};

constexpr HelpLine kAnswerLines[] = {
    {1, "You may type an answer or if you answered Y to Use Help"},
    {2, "List?, you may leave the field blank and press ENTER to"},
    {3, "access the Help List. To select an answer from the List"},
    {4, "highlight the answer and press ENTER. A wrong answer will"},
    {5, "not end a player's turn as long as there are more clues"},
    {6, "available.  However, 10 points will be deducted from the"},
    {7, "player's total score for each wrong answer. The total"},
    {8, "score will never go below zero."},
};

struct HelpScreen {
  int top, left, bottom, right;  // the rectangle, border included
  int bottom_line_row;           // the last interior row
  const HelpLine* lines;
  int line_count;
};

template <size_t N>
constexpr HelpScreen make_screen(int top, int left, int bottom, int right, int last_row,
                                   const HelpLine (&lines)[N]) {
  return {top, left, bottom, right, last_row, lines, static_cast<int>(N)};
}

// By HelpContext, from kSetup.
constexpr HelpScreen kScreens[] = {
    make_screen(1, 8, 23, 72, 20, kSetupLines),
    make_screen(5, 10, 19, 70, 12, kBoardLines),
    make_screen(5, 10, 19, 70, 12, kClueLines),
    make_screen(5, 10, 19, 70, 12, kAnswerLines),
};

constexpr std::string_view kHelpTitle = " Gridwit Help ";
constexpr std::string_view kBottomLine =
    "\x11 Press Any Key To Exit The Help Screen \x10";

}  // namespace

void show_help(screen::WindowKit& wk, const frame::ColourScheme& colours, HelpContext context) {
  const int n = static_cast<int>(context);
  if (n < 1 || n > static_cast<int>(std::size(kScreens))) return;
  const HelpScreen& help = kScreens[n - 1];
  const uint8_t attr = colours.attr_menu;

  const screen::WindowHandle caller = wk.window_current();
  const screen::WindowHandle window =
      wk.window_define(help.top, help.left, help.bottom, help.right);
  wk.window_save_under();
  wk.window_set_attribute(attr);
  wk.window_set_border(screen::kBorderDouble, attr);
  wk.window_set_title(0, -1, kHelpTitle, attr);
  wk.window_activate(window);

  for (int i = 0; i < help.line_count; ++i) {
    wk.window_write(help.lines[i].row, 1, help.lines[i].text);
  }
  wk.window_write_centred(help.bottom_line_row, kBottomLine);

  wk.key_read();

  wk.window_deactivate(window);
  wk.window_close(window);
  // The help lay on top of the caller's window, so that window is the top
  // one again; select it anyway in case the caller was writing elsewhere.
  if (caller > 0) wk.window_select(caller);
}

}  // namespace play
