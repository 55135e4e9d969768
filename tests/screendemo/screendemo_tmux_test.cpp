// The screen kit on a real terminal: screendemo runs in a private tmux
// server of 80 x 25, keys go in with send-keys, the screen comes back with
// capture-pane (-e for the colour codes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "harness/scratch_folder.h"

namespace {

using namespace gwtest;

const std::string kDemo = GRIDWIT_BINARY_DIR "/tools/screendemo/screendemo";

// The demo (or a shell around it) in a pane of a private tmux server.
class Tmux : public TmuxSession {
 public:
  explicit Tmux(const std::string& command, const std::string& env = "") : TmuxSession("gwscreen", "t") {
    start("", "exec env " + env + " " + command);
  }
};

// The look of one character as the SGR codes of capture-pane -e leave it.
struct Look {
  int fg = -1;  // -1: default; 0-7 normal, 8-15 bright, 16+ 256-colour
  int bg = -1;
  bool bold = false, underline = false, blink = false, reverse = false;
};

// Follows the SGR codes of `screen` up to the first cell of `text`.
Look look_of(const std::string& screen, const std::string& text) {
  Look look;
  const size_t target = screen.find(text);
  if (target == std::string::npos) return look;
  for (size_t i = 0; i < target;) {
    if (screen[i] != '\x1b' || i + 1 >= target || screen[i + 1] != '[') {
      ++i;
      continue;
    }
    size_t j = i + 2;
    while (j < screen.size() && screen[j] != 'm' && j - i < 40) ++j;
    std::vector<int> p;
    std::stringstream ss(screen.substr(i + 2, j - i - 2));
    std::string item;
    while (std::getline(ss, item, ';')) p.push_back(item.empty() ? 0 : std::stoi(item));
    if (p.empty()) p.push_back(0);
    for (size_t k = 0; k < p.size(); ++k) {
      const int v = p[k];
      if (v == 0) look = Look{};
      else if (v == 1) look.bold = true;
      else if (v == 4) look.underline = true;
      else if (v == 5) look.blink = true;
      else if (v == 7) look.reverse = true;
      else if (v == 22) look.bold = false;
      else if (v == 24) look.underline = false;
      else if (v == 25) look.blink = false;
      else if (v == 27) look.reverse = false;
      else if (v >= 30 && v <= 37) look.fg = v - 30;
      else if (v == 39) look.fg = -1;
      else if (v >= 40 && v <= 47) look.bg = v - 40;
      else if (v == 49) look.bg = -1;
      else if (v >= 90 && v <= 97) look.fg = v - 90 + 8;
      else if (v >= 100 && v <= 107) look.bg = v - 100 + 8;
      else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
        (v == 38 ? look.fg : look.bg) = p[k + 2];
        k += 2;
      }
    }
    i = j + 1;
  }
  return look;
}

// Runs the demo from a shell that, once it has ended, saves the terminal's
// modes and says so, then stays: tmux forgets a pane's screen when it dies.
std::string demo_then_modes(const std::string& args, const std::string& modes_file) {
  return "sh -c " + shell_quoted(kDemo + " " + args + "; stty -a > " + modes_file + "; echo finished; sleep 30");
}

// Cooked mode as a shell wants it, the alternate screen left, the cursor on.
void expect_terminal_put_back(const Tmux& t, const std::string& modes_file) {
  EXPECT_EQ(t.format("#{alternate_on}"), "0");
  EXPECT_EQ(t.format("#{cursor_flag}"), "1");
  const std::string stty = contents(modes_file);
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "ixon"}) {
    EXPECT_TRUE(stty_has(stty, mode)) << mode << "\n" << stty;
  }
}

class ScreendemoTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(scratch_.made());
    dir_ = scratch_.path();
    modes_ = dir_ + "/stty";
  }
  harness::ScratchFolder scratch_{"gwscreen"};
  std::string dir_;
  std::string modes_;
};

TEST_F(ScreendemoTmux, BoxesArrowsAndColours) {
  Tmux t(kDemo);
  ASSERT_TRUE(t.shows("Pick One")) << t.screen();
  const std::string s = t.screen();
  EXPECT_NE(s.find("╔══════ Pick One ══════╗"), std::string::npos) << s;
  EXPECT_NE(s.find("║ Birds of Europe      ║"), std::string::npos) << s;
  EXPECT_NE(s.find("╚══════════════════════╝"), std::string::npos) << s;
  EXPECT_NE(s.find("↓ ↑   ◄┘ To Select"), std::string::npos) << s;
  EXPECT_NE(s.find("F1=Help"), std::string::npos) << s;

  const std::string e = t.screen(true);
  const Look bar = look_of(e, "Birds of Europe");  // 0x4F: bright white on red
  EXPECT_EQ(bar.fg, 15);
  EXPECT_EQ(bar.bg, 1);
  const Look title = look_of(e, " Pick One ");  // 0x71: blue on light grey
  EXPECT_EQ(title.fg, 4);
  EXPECT_EQ(title.bg, 7);
  const Look hot = look_of(e, "apitals");  // the rest of an item: black on grey
  EXPECT_EQ(hot.fg, 0);
  EXPECT_EQ(hot.bg, 7);
  EXPECT_EQ(look_of(e, "Windows, menus").fg, 6);  // 0x03: cyan
  EXPECT_EQ(look_of(e, "F1=Help").fg, 1);         // 0x04: red
  EXPECT_EQ(look_of(e, "S C R E E N").fg, 5);     // 0x05: magenta
  const Look block = look_of(e, "Block 16");      // 0x1F: bright white on blue
  EXPECT_EQ(block.fg, 15);
  EXPECT_EQ(block.bg, 4);
  const Look blinking = look_of(e, "Blinking");   // 0x85
  EXPECT_TRUE(blinking.blink);
  EXPECT_EQ(blinking.fg, 5);
}

TEST_F(ScreendemoTmux, MenuFormAndBoxTakeKeysAndTheTerminalIsPutBack) {
  Tmux t(demo_then_modes("", modes_));
  ASSERT_TRUE(t.shows("Pick One")) << t.screen();
  EXPECT_EQ(t.format("#{alternate_on}"), "1");
  // F1 is read whole and ignored by the menu: no 'O' or 'P' is left behind.
  t.keys("F1 Down Enter");
  ASSERT_TRUE(t.shows("Name Of Player 1")) << t.screen();
  EXPECT_NE(t.screen().find("Menu: 2"), std::string::npos) << t.screen();
  t.keys("anna Enter");
  t.keys("n");
  ASSERT_TRUE(t.shows("Press Any Key...")) << t.screen();
  EXPECT_NE(t.screen().find("Name: [Anna      ] Help: 0 Key: 13"), std::string::npos)
      << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.shows("finished")) << t.screen();
  EXPECT_NE(t.screen().find("screendemo: done"), std::string::npos) << t.screen();
  expect_terminal_put_back(t, modes_);
}

TEST_F(ScreendemoTmux, EscLeavesTheMenuAndCtrlCIsAKey) {
  Tmux t(kDemo);
  ASSERT_TRUE(t.shows("Pick One")) << t.screen();
  t.keys("C-c");  // raw mode: Ctrl-C leaves the menu like Esc and stops nothing
  ASSERT_TRUE(t.shows("Name Of Player 1")) << t.screen();
  EXPECT_NE(t.screen().find("Menu: none"), std::string::npos) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.shows("Press Any Key...")) << t.screen();
  EXPECT_NE(t.screen().find("Key: 27"), std::string::npos) << t.screen();
}

TEST_F(ScreendemoTmux, SigtermHangsUpAndTheProgramEndsAlongItsPath) {
  Tmux t(demo_then_modes("", modes_));
  ASSERT_TRUE(t.shows("Pick One")) << t.screen();
  // The pane's time limit runs the shell, whose one child is the demo.
  output_of("kill -TERM $(pgrep -P $(pgrep -P " + t.format("#{pane_pid}") + "))");
  ASSERT_TRUE(t.shows("finished")) << t.screen();
  EXPECT_NE(t.screen().find("screendemo: hung up"), std::string::npos) << t.screen();
  expect_terminal_put_back(t, modes_);
}

TEST_F(ScreendemoTmux, ACrashPutsTheTerminalBack) {
  Tmux t(demo_then_modes("--abort", modes_));
  ASSERT_TRUE(t.shows("finished")) << t.screen();
  expect_terminal_put_back(t, modes_);
}

TEST_F(ScreendemoTmux, ASmallTerminalAsksToBeEnlargedAndPlayGoesOn) {
  Tmux t(kDemo);
  ASSERT_TRUE(t.shows("Pick One")) << t.screen();
  t.tmux("resize-window -t t -x 70 -y 20");
  ASSERT_TRUE(t.shows("at least 80 columns wide")) << t.screen();
  EXPECT_EQ(t.screen().find("Pick One"), std::string::npos);
  t.tmux("resize-window -t t -x 80 -y 25");
  ASSERT_TRUE(t.shows("Pick One")) << t.screen();
  EXPECT_EQ(t.screen().find("at least 80"), std::string::npos);
  t.keys("Enter");
  ASSERT_TRUE(t.shows("Menu: 1")) << t.screen();
}

TEST_F(ScreendemoTmux, NoColorGivesMonochrome) {
  Tmux t(kDemo, "NO_COLOR=1");
  ASSERT_TRUE(t.shows("Pick One")) << t.screen();
  const std::string e = t.screen(true);
  const Look bar = look_of(e, "Birds of Europe");  // 0x4F: normal, bright
  EXPECT_TRUE(bar.bold);
  EXPECT_FALSE(bar.reverse);
  EXPECT_TRUE(look_of(e, "apitals").reverse);      // 0x70: reverse video
  EXPECT_TRUE(look_of(e, " Pick One ").underline);  // 0x71: underlined
  EXPECT_EQ(look_of(e, " Pick One ").fg, -1);
}

}  // namespace
