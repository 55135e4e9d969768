// Signals from outside with the real binary in tmux: on the title screen, in
// the menu, in the set-up screen, in block play and while a study sheet
// prints. The game must give the terminal back, keep the run's NEXT_ITEM and
// high score in the catalogue and close every table cleanly. A crash signal
// still gives the terminal back; Ctrl-C typed stays a key.
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "signals/tmux_game.h"

namespace {

using namespace gwtest;

// A slow print command: it notes that the sheet is printing, then takes a
// while before it reads the sheet.
const std::string kSlowPrinter = "GRIDWIT_PRINTER=" + quoted("|sh -c 'touch printing; sleep 2; cat > sheet.prn'");

class SignalsInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(kGridwitBinary)) GTEST_SKIP() << "the game is not built";
    ASSERT_FALSE(folder_.path().empty());
    // Forty items dealt in record order from record 1: the first game takes
    // records 1 to 16, the second 17 to 32.
    write_quiz(data(), numbered_items(40));
  }

  std::string data() const { return folder_.path() + "/data"; }
  const std::string& folder() const { return folder_.path(); }

  ScratchFolder folder_;
};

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
