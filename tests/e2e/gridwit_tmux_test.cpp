// The real gridwit binary in a real terminal: tmux on a private socket,
// 80 x 25, driven with send-keys and read with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/tmux_session.h"
#include "harness/scratch_folder.h"
#include "xbase/table_kit.h"

namespace {

namespace fs = std::filesystem;
using gwtest::contents;
using gwtest::output_of;
using gwtest::shell_quoted;
using gwtest::TmuxSession;
using gwtest::wait_until;

const std::string kGridwit = std::string(GRIDWIT_BINARY_DIR) + "/gridwit";
const std::string kSampleData = std::string(GRIDWIT_BINARY_DIR) + "/sample-data";
const std::string kGwdb = std::string(GRIDWIT_BINARY_DIR) + "/tools/gwdb/gwdb";

class KitErrors : public xbase::Reporter {
 public:
  void report(const xbase::KitError& e) override {
    ADD_FAILURE() << "kit error " << e.number << " " << e.text;
  }
  void report_fatal(const xbase::KitError& e) override { report(e); }
};

// The first quiz of the menu (title order) and its NEXT_ITEM, and the
// record that follows the sixteenth of its order.
struct FirstQuiz {
  std::string title;
  std::string file_name;
  int32_t next_item = -1;
  int32_t seventeenth = -1;
};

FirstQuiz first_quiz(const std::string& data) {
  FirstQuiz q;
  KitErrors errors;
  xbase::TableKit kit(errors);
  kit.table_kit_init();
  if (kit.table_open(data + "/GW.DBF") <= 0) return q;
  kit.table_set_filter(xbase::record_is_deleted);
  // The game builds a missing catalogue index on the same key.
  if (xbase::file_exists(data + "/GW.NTX", xbase::real_disk())) {
    kit.index_open(data + "/GW.NTX");
  } else {
    kit.index_create(data + "/GW.NTX", "UPPER(TITLE)");
  }
  kit.table_top();
  q.title = xbase::strip_trailing_blanks(kit.table_get_text(kit.table_field("TITLE")));
  q.next_item = kit.table_get_number(kit.table_field("NEXT_ITEM"));
  const std::string f = xbase::strip_trailing_blanks(kit.table_get_text(kit.table_field("FILENAME")));
  q.file_name = f;
  // Before the first game the order may not exist yet.
  if (!xbase::file_exists(data + "/" + f + "3.NTX", xbase::real_disk())) {
    kit.table_close_all();
    return q;
  }
  kit.table_open(data + "/" + f + "1.DBF");
  kit.table_set_filter(xbase::record_is_deleted);
  kit.index_open(data + "/" + f + "3.NTX");
  kit.table_top();
  for (int i = 0; i < 16 && !kit.table_eof(); ++i) kit.table_skip(1);
  q.seventeenth = kit.table_eof() ? 0 : kit.table_record_number();
  kit.table_close_all();
  return q;
}

class GridwitInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gwtest::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(kGridwit)) GTEST_SKIP() << "the game is not built";
    if (!fs::exists(kSampleData + "/GW.DBF")) GTEST_SKIP() << "the sample quizzes are not built";
    ASSERT_TRUE(scratch_.made());
    folder_ = scratch_.path();
    fs::copy(kSampleData, folder_ + "/data", fs::copy_options::recursive);
  }

  // The game in the pane; its pid, its exit status and the terminal settings
  // before and after land in files of the folder.
  std::string script() const {
    return "stty -g > stty.before; echo $$ > game.pid; " + shell_quoted(kGridwit) +
           " data; echo \"exit=$?\"; stty -g > stty.after; sleep 60";
  }

  // From the title to the board of the first quiz, one player.
  void to_the_board(const TmuxSession& t, const FirstQuiz& quiz) {
    ASSERT_TRUE(t.shows("G R I D W I T")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.shows("Select Quiz")) << t.screen();
    t.keys("Enter");
    // The quiz may have an introduction first.
    ASSERT_TRUE(wait_until([&] {
      const std::string s = t.screen();
      return s.find("Press Any Key To Continue") != std::string::npos ||
             s.find("Name Of Player 1") != std::string::npos;
    })) << t.screen();
    if (t.screen().find("Press Any Key To Continue") != std::string::npos) t.keys("Space");
    ASSERT_TRUE(t.shows("Name Of Player 1")) << t.screen();
    t.keys("a n n NPage");
    ASSERT_TRUE(t.shows("F1=Help")) << t.screen();
    ASSERT_TRUE(t.shows(quiz.title)) << t.screen();
  }

  // The game runs as the pane shell's child; 0 when it is not found.
  pid_t game_pid() const {
    const int shell = std::atoi(contents(folder_ + "/game.pid").c_str());
    const std::string child = output_of("pgrep -P " + std::to_string(shell) + " -x gridwit");
    return static_cast<pid_t>(std::atoi(child.c_str()));
  }

  // The terminal settings after the game are those from before it.
  void expect_terminal_given_back() const {
    // The shell makes the file before stty has written its one line.
    ASSERT_TRUE(wait_until([&] { return !contents(folder_ + "/stty.after").empty(); }));
    EXPECT_EQ(contents(folder_ + "/stty.after"), contents(folder_ + "/stty.before"));
  }

  // gwdb's full check of an index against its table.
  void expect_index_sound(const std::string& table, const std::string& index) const {
    if (!fs::exists(kGwdb)) return;
    const std::string data = folder_ + "/data/";
    const std::string out = output_of(shell_quoted(kGwdb) + " check " + shell_quoted(data + table) + " " +
                                        shell_quoted(data + index) + " 2>&1; echo \"exit=$?\"");
    EXPECT_NE(out.find("OK\nexit=0"), std::string::npos) << index << ": " << out;
  }

  // One game was dealt from a fresh shuffle: NEXT_ITEM names the record
  // after the sixteenth of the order now on disk.
  void expect_next_item_of_one_game() const {
    const FirstQuiz after = first_quiz(folder_ + "/data");
    EXPECT_EQ(after.next_item, after.seventeenth);
  }

  harness::ScratchFolder scratch_{"gridwit-e2e"};
  std::string folder_;
};

TEST_F(GridwitInTmux, TitleToTheBoardAndBackThenQuit) {
  const FirstQuiz before = first_quiz(folder_ + "/data");
  ASSERT_FALSE(before.title.empty());
  TmuxSession t("gridwit-e2e", "game");
  t.start(folder_, script());
  to_the_board(t, before);
  const std::string board = t.screen();
  EXPECT_NE(board.find("\xE2\x94\x8C"), std::string::npos) << board;  // the frame's top-left corner
  EXPECT_NE(board.find("Ann"), std::string::npos);
  EXPECT_NE(board.find("High Score"), std::string::npos);

  t.keys("Escape");
  ASSERT_TRUE(t.shows("Select Quiz")) << t.screen();
  EXPECT_NE(t.screen().find("G R I D W I T"), std::string::npos);
  t.keys("Escape");
  ASSERT_TRUE(t.shows("exit=0")) << t.screen();
  // The terminal is given back: the normal screen with its settings.
  EXPECT_EQ(t.screen().find("Select Quiz"), std::string::npos);
  expect_terminal_given_back();
  expect_next_item_of_one_game();
  // Every index the game wrote or rebuilt.
  const std::string f = first_quiz(folder_ + "/data").file_name;
  expect_index_sound("GW.DBF", "GW.NTX");
  expect_index_sound(f + "1.DBF", f + "3.NTX");
  expect_index_sound(f + "4.DBF", f + "5.NTX");
}

// SIGTERM from outside mid-quiz: the game leaves every screen, writes the
// catalogue back and gives the terminal back.
TEST_F(GridwitInTmux, TerminatedMidQuizWritesBackAndRestoresTheTerminal) {
  const FirstQuiz before = first_quiz(folder_ + "/data");
  TmuxSession t("gridwit-e2e", "game");
  t.start(folder_, script());
  to_the_board(t, before);
  const pid_t game = game_pid();
  ASSERT_GT(game, 0);
  kill(game, SIGTERM);
  ASSERT_TRUE(t.shows("exit=0")) << t.screen();
  expect_terminal_given_back();
  expect_next_item_of_one_game();
}

// The pane killed mid-quiz: the terminal goes away, the game hangs up and
// still writes its NEXT_ITEM to GW.DBF before it ends.
TEST_F(GridwitInTmux, PaneKilledMidQuizKeepsTheRunsNextItem) {
  const FirstQuiz before = first_quiz(folder_ + "/data");
  TmuxSession t("gridwit-e2e", "game");
  t.start(folder_, script());
  to_the_board(t, before);
  const pid_t game = game_pid();
  ASSERT_GT(game, 0);
  const std::string proc = "/proc/" + std::to_string(game);
  t.tmux("kill-pane -t game");
  ASSERT_TRUE(wait_until([&] { return !fs::exists(proc); })) << "the game did not end";
  expect_next_item_of_one_game();
}

TEST(GridwitCommandLine, HelpAndVersionPrintAndExitWithoutTheScreen) {
  if (!fs::exists(kGridwit)) GTEST_SKIP() << "the game is not built";
  // No terminal at all: were the screen touched, the game would refuse.
  const std::string help = output_of(shell_quoted(kGridwit) + " --help < /dev/null 2>&1; echo \"exit=$?\"");
  EXPECT_NE(help.find("Usage: gridwit [DATA_DIRECTORY]"), std::string::npos) << help;
  // A newcomer without a data folder learns how to make one.
  EXPECT_NE(help.find("gridwit-quiz samples ~/quizzes && gridwit ~/quizzes"), std::string::npos) << help;
  EXPECT_NE(help.find("exit=0"), std::string::npos);
  const std::string version =
      output_of(shell_quoted(kGridwit) + " --version < /dev/null 2>&1; echo \"exit=$?\"");
  EXPECT_EQ(version.rfind("gridwit ", 0), 0u) << version;
  EXPECT_NE(version.find("exit=0"), std::string::npos);
}

}  // namespace
