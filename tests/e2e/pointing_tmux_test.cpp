// Clicks in a real terminal: the game turns on xterm's mouse reports and
// reads their SGR form; a click on a menu line opens that quiz, a click on
// a block opens it. The reports are sent to the pane as the terminal would
// send them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "harness/scratch_folder.h"
#include "signals/tmux_game.h"

namespace {

namespace fs = std::filesystem;
using gwtest::kGridwitBinary;
using gwtest::QuizItem;
using gwtest::shell_quoted;
using gwtest::TmuxSession;

// A press and a release of the first button on the screen cell (row,
// column), counted from 0, as hex bytes for send-keys -H.
std::string click(int row, int column) {
  std::string hex;
  for (const char* form : {"\x1b[<0;%d;%dM", "\x1b[<0;%d;%dm"}) {
    char report[32];
    std::snprintf(report, sizeof report, form, column + 1, row + 1);
    for (const char* p = report; *p; ++p) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(*p));
      hex += byte;
    }
  }
  return hex;
}

TEST(PointingInTmux, AClickOnAMenuLineOpensThatQuizAndOnABlockOpensIt) {
  if (!gwtest::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  if (!fs::exists(kGridwitBinary)) GTEST_SKIP() << "the game is not built";
  std::vector<QuizItem> items = {
      {"Julius", "Caesar", {"Crossed the Rubicon", "Dictator for life"}},
      {"Nero", "", {"Fiddled while Rome burned", "Last of his line"}},
      {"Hadrian", "", {"Built a wall", "Liked Greece"}},
  };
  for (int k = 4; k <= 16; ++k) {
    items.push_back({"Name " + std::to_string(k), "Item", {"Clue of item " + std::to_string(k)}});
  }
  const harness::ScratchFolder scratch("gridwit-pointing");
  ASSERT_TRUE(scratch.made());
  gwtest::write_quiz(scratch.path() + "/data", items);
  TmuxSession pane("gridwit-pointing", "pointing");
  pane.start(scratch.path(), shell_quoted(kGridwitBinary) + " data; echo \"exit=$?\"; sleep 60");
  ASSERT_TRUE(pane.shows("G R I D W I T")) << pane.screen();
  // The game asked the terminal for mouse reports in SGR form.
  ASSERT_TRUE(gwtest::wait_until([&] { return pane.format("#{mouse_sgr_flag}") == "1"; }))
      << pane.format("#{mouse_sgr_flag}");

  // A click ends the title screen; the menu lists Emperors on row 7 and
  // Quit on row 8. A click on Quit moves the bar there, one on Emperors
  // brings it back, and a click on the bar opens that quiz.
  pane.tmux("send-keys -t pointing -H " + click(12, 40));
  ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
  pane.tmux("send-keys -t pointing -H " + click(8, 30));
  pane.tmux("send-keys -t pointing -H " + click(7, 30));
  pane.tmux("send-keys -t pointing -H " + click(7, 30));
  ASSERT_TRUE(pane.shows("Name Of Player 1")) << pane.screen();

  // The second name field, clicked, takes the name.
  pane.tmux("send-keys -t pointing -H " + click(8, 42));
  pane.type("ann");
  pane.keys("PgDn");
  ASSERT_TRUE(pane.shows("F1=Help")) << pane.screen();
  ASSERT_TRUE(pane.shows("Ann")) << pane.screen();

  // Block 3 (rows 1 to 4, columns 41 to 57), clicked, is played.
  pane.tmux("send-keys -t pointing -H " + click(2, 45));
  ASSERT_TRUE(pane.shows("100 Pts.")) << pane.screen();
  EXPECT_TRUE(pane.shows("Built a wall")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Crossed the Rubicon"), std::string::npos);

  // Keys go on as before: Esc leaves the block, the board and the quiz,
  // and the terminal stops reporting the mouse when the game ends.
  pane.keys("Escape");
  ASSERT_TRUE(pane.hides("100 Pts.")) << pane.screen();
  pane.keys("Escape");
  ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
  pane.keys("Escape");
  ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
  EXPECT_EQ(pane.format("#{mouse_sgr_flag}"), "0");
  EXPECT_EQ(pane.format("#{mouse_standard_flag}"), "0");
}

}  // namespace
