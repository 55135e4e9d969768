// Signals from outside with the real binary in tmux: on the title screen, in
// the menu, in the set-up screen, in block play and while a study sheet
// prints. The game must give the terminal back, keep the run's NEXT_ITEM and
// high score in the catalogue and close every table cleanly. A crash signal
// still gives the terminal back; a stop gives it back until the game goes on;
// Ctrl-C and Ctrl-Z typed stay keys.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "signals/tmux_game.h"

namespace {

using namespace gwtest;

// A slow print command: it notes that the sheet is printing, then takes a
// while before it reads the sheet.
const std::string kSlowPrinter = "GRIDWIT_PRINTER=" + shell_quoted("|sh -c 'touch printing; sleep 2; cat > sheet.prn'");

class SignalsInTmux : public GameInTmuxTest {};

// A first game of 100 points, then the second game's first block open.
void to_block_play(const Pane& p) {
  to_board(p, false);
  answer_right(p, 1);
  leave_quiz(p);
  replay(p);
  p.keys("Enter");
  ASSERT_TRUE(p.shows("Clue of item 17")) << p.screen();
}

// A game of one right block and one miss, then yes to the study sheet; the
// slow print command is running.
void to_printing(const Pane& p, const std::string& folder) {
  to_board(p, true);
  answer_right(p, 1);
  p.keys("Right Enter");
  ASSERT_TRUE(p.shows("100 Pts.")) << p.screen();
  p.keys("Escape");
  ASSERT_TRUE(p.shows("Ann   100")) << p.screen();
  p.keys("Escape");
  ASSERT_TRUE(p.shows("Quiz Over!")) << p.screen();
  p.keys("Enter");
  ASSERT_TRUE(p.shows("Print Study Sheet?:")) << p.screen();
  p.keys("Enter");
  ASSERT_TRUE(wait_until([&] { return fs::exists(folder + "/printing"); })) << p.screen();
}

struct Stage {
  const char* name;
  bool printing;
  std::function<void(const Pane&, const std::string&)> reach;
  CatalogueRecord expected;  // NEXT_ITEM and HIGHSCORE after the run
};

const Stage kStages[] = {
    {"title screen", false, [](const Pane& p, const std::string&) { to_title(p); }, {1, 0}},
    {"menu", false, [](const Pane& p, const std::string&) { to_menu(p); }, {1, 0}},
    {"set-up screen", false, [](const Pane& p, const std::string&) { to_setup(p); }, {1, 0}},
    {"block play", false, [](const Pane& p, const std::string&) { to_block_play(p); }, {33, 100}},
    {"study sheet printing", true, [](const Pane& p, const std::string& f) { to_printing(p, f); }, {17, 100}},
};

struct Signal {
  int number;
  const char* name;
};
const Signal kHangUpSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

TEST_F(SignalsInTmux, HangUpSignalsOnEveryScreenKeepTheRunAndGiveTheTerminalBack) {
  for (const Stage& stage : kStages) {
    for (const Signal& sig : kHangUpSignals) {
      SCOPED_TRACE(std::string(sig.name) + " in the " + stage.name);
      write_quiz(data(), numbered_items(40));
      for (const char* f : {"GWSTUDY.DBF", "GWSTUDY.NTX", "printing", "sheet.prn", "stty.all", "stty.after", "finished"}) {
        fs::remove(folder() + "/" + f);
      }
      Pane pane;
      pane.start(folder(), game_script(stage.printing ? kSlowPrinter : ""));
      stage.reach(pane, folder());
      if (HasFatalFailure()) return;
      const pid_t game = game_pid(folder());
      ASSERT_GT(game, 0);
      const auto sent = std::chrono::steady_clock::now();
      kill(game, sig.number);
      ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
      // A print command still busy with the sheet is not waited for.
      if (stage.printing) {
        EXPECT_LT(took.count(), 1500) << "the game waited for the print command";
      }
      expect_terminal_given_back(pane, folder());
      const CatalogueRecord after = first_catalogue_record(data());
      EXPECT_EQ(after.next_item, stage.expected.next_item);
      EXPECT_EQ(after.high_score, stage.expected.high_score);
      EXPECT_EQ(folder_faults(folder(), data()), std::vector<std::string>{});
      if (stage.printing) {
        // The command was left to finish the sheet on its own.
        EXPECT_TRUE(wait_until([&] { return contents(folder() + "/sheet.prn").find("-> Name 2 Item") != std::string::npos; }))
            << contents(folder() + "/sheet.prn");
      }
    }
  }
}

// Ctrl-C typed is the key 3: it ends the title screen as any key does, and
// leaves the menu as Esc does, after which the program ends normally.
// The player's guide tells of every way from outside that the test above
// finds keeping the run, and of a closed terminal (gridwit_tmux_test).
TEST(PlayersGuide, NamesEveryWayOutThatKeepsTheRun) {
  std::ifstream in(std::string(GRIDWIT_SOURCE_DIR) + "/data/GW.DOC");
  const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(guide.empty());
  for (const Signal& sig : kHangUpSignals) EXPECT_NE(guide.find(sig.name), std::string::npos) << sig.name;
  EXPECT_NE(guide.find("its terminal is closed"), std::string::npos);
  EXPECT_NE(guide.find("Ctrl-C\ntyped in the game is a key of the game"), std::string::npos);
}

TEST_F(SignalsInTmux, CtrlCTypedIsAKey) {
  Pane pane;
  pane.start(folder(), game_script(""));
  to_title(pane);
  pane.keys("C-c");
  ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
  pane.keys("C-c");
  ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
  expect_terminal_given_back(pane, folder());
  EXPECT_EQ(first_catalogue_record(data()).next_item, 1);
  EXPECT_EQ(folder_faults(folder(), data()), std::vector<std::string>{});
}

// The game stopped from outside (as job control stops it) gives the
// terminal back to the shell; the shell's fg brings it back, drawn whole and
// taking keys. Ctrl-Z typed is a key: the field editor's previous field.
TEST_F(SignalsInTmux, StoppedFromOutsideGivesTheTerminalBackUntilContinued) {
  // A shell with job control: the game stopped, the shell notes the
  // terminal as game_script does at the end, waits for go-on, then fg.
  const std::string script = "set -m; stty -g > stty.before; echo $$ > shell.pid; " + shell_quoted(kGridwitBinary) +
                             " data; echo \"stopped=$?\"; stty -g > stty.after; stty -a > stty.all; : > finished; "
                             "while [ ! -e go-on ]; do sleep 0.1; done; fg > /dev/null; echo \"exit=$?\"; "
                             "stty -g > stty.after; stty -a > stty.all; : > finished; sleep 60";
  Pane pane;
  pane.start(folder(), script);
  to_setup(pane);
  if (HasFatalFailure()) return;
  const pid_t game = game_pid(folder());
  ASSERT_GT(game, 0);
  const auto state = [&] {
    const std::string stat = contents("/proc/" + std::to_string(game) + "/stat");
    const size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
  };
  const std::string first_row = pane.format("#{cursor_y}");
  pane.type("ann");
  pane.keys("Enter");
  ASSERT_TRUE(wait_until([&] { return pane.format("#{cursor_y}") != first_row; })) << pane.screen();
  pane.keys("C-z");
  ASSERT_TRUE(wait_until([&] { return pane.format("#{cursor_y}") == first_row; })) << pane.screen();
  EXPECT_NE(state(), 'T');

  kill(game, SIGTSTP);
  ASSERT_TRUE(pane.shows("stopped=" + std::to_string(128 + SIGTSTP))) << pane.screen();
  EXPECT_EQ(state(), 'T');
  expect_terminal_given_back(pane, folder());
  for (const char* f : {"stty.after", "stty.all", "finished"}) fs::remove(folder() + "/" + f);

  std::ofstream(folder() + "/go-on").close();
  ASSERT_TRUE(pane.shows("Name Of Player 1  Ann")) << pane.screen();
  EXPECT_NE(pane.screen().find("Create Study Sheet? N"), std::string::npos) << pane.screen();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  pane.keys("Enter Enter");
  pane.type("YYN");
  ASSERT_TRUE(pane.shows("F1=Help")) << pane.screen();
  leave_quiz(pane, false);
  pane.keys("Escape");
  ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
  expect_terminal_given_back(pane, folder());
  EXPECT_EQ(folder_faults(folder(), data()), std::vector<std::string>{});
}

// Stopped where no shell takes the terminal, and written over meanwhile:
// going on draws the whole screen again.
TEST_F(SignalsInTmux, ContinuedAfterAStopTheScreenIsDrawnAnew) {
  Pane pane;
  pane.start(folder(), game_script(""));
  to_board(pane, false);
  if (HasFatalFailure()) return;
  const pid_t game = game_pid(folder());
  ASSERT_GT(game, 0);
  kill(game, SIGSTOP);
  std::ofstream(pane.format("#{pane_tty}")) << "\x1b[H\x1b[2JWritten over" << std::flush;
  ASSERT_TRUE(pane.shows("Written over")) << pane.screen();
  kill(game, SIGCONT);
  ASSERT_TRUE(pane.shows("F1=Help")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Written over"), std::string::npos) << pane.screen();
  EXPECT_NE(pane.screen().find("Ann"), std::string::npos) << pane.screen();
  leave_quiz(pane, false);
  pane.keys("Escape");
  ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
  expect_terminal_given_back(pane, folder());
}

// A crash signal ends the game at once, with the signal's own status, but
// the terminal is given back first.
TEST_F(SignalsInTmux, CrashSignalsGiveTheTerminalBack) {
  const Signal crashes[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"},
                            {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"}, {SIGQUIT, "SIGQUIT"}};
  for (const Signal& sig : crashes) {
    SCOPED_TRACE(sig.name);
    fs::remove(folder() + "/finished");
    Pane pane;
    pane.start(folder(), game_script("ulimit -c 0;"));
    to_board(pane, false);
    if (HasFatalFailure()) return;
    const pid_t game = game_pid(folder());
    ASSERT_GT(game, 0);
    kill(game, sig.number);
    ASSERT_TRUE(pane.shows("exit=" + std::to_string(128 + sig.number))) << pane.screen();
    expect_terminal_given_back(pane, folder());
  }
}

}  // namespace
