// Two players on one data folder, with real processes: games in two tmux
// panes, another process holding the folder's lock, and the quiz tool
// changing the folder while a game runs.
#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "signals/lock_holder.h"
#include "signals/tmux_game.h"

namespace {

using namespace gwtest;

constexpr char kInUse[] = "Quiz In Use, Try Again Later.";

class SharedFolder : public GameInTmuxTest {
 protected:
  std::string prefix() const { return data() + "/"; }
  // Each game runs in a folder of its own (its study table, its stty files)
  // on the one data folder.
  std::string player_folder(const std::string& name) const {
    const std::string f = folder_.path() + "/" + name;
    fs::create_directories(f);
    return f;
  }
  void start(const Pane& pane, const std::string& player) const {
    pane.start(player_folder(player), game_script("", data()));
  }

  void expect_sound_folder() const {
    EXPECT_EQ(folder_faults(folder_.path(), data()), std::vector<std::string>{});
  }

  ScratchFolder folder_;
};

int64_t seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t).count();
}

// The box's message, an empty line, then "Press Any Key...", as in the
// program's other boxes.
void expect_empty_line_before_press_any_key(const std::string& screen) {
  std::vector<std::string> rows;
  size_t from = 0;
  for (size_t nl; (nl = screen.find('\n', from)) != std::string::npos; from = nl + 1) {
    rows.push_back(screen.substr(from, nl - from));
  }
  rows.push_back(screen.substr(from));
  for (size_t r = 0; r + 2 < rows.size(); ++r) {
    const size_t at = rows[r].find(kInUse);
    if (at == std::string::npos) continue;
    EXPECT_EQ(rows[r + 1].substr(at, std::strlen(kInUse)), std::string(std::strlen(kInUse), ' ')) << screen;
    EXPECT_EQ(rows[r + 2].substr(at, 16), "Press Any Key...") << screen;
    return;
  }
  ADD_FAILURE() << "no box: " << screen;
}

// The folder locked by another process at each point where the game writes
// or must read whole: the game waits a little, says so, and goes on.
TEST_F(SharedFolder, ALockedFolderIsReportedNotWaitedOnForever) {
  const std::string before = contents(data() + "/GW.DBF");
  {
    SCOPED_TRACE("start-up");
    LockHolder other(prefix());
    ASSERT_TRUE(other.held());
    Pane pane;
    start(pane, "a");
    ASSERT_TRUE(pane.shows(kInUse)) << pane.screen();
    expect_empty_line_before_press_any_key(pane.screen());
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
    expect_terminal_given_back(pane, player_folder("a"));
    EXPECT_EQ(contents(data() + "/GW.DBF"), before);
  }
  {
    SCOPED_TRACE("choosing the quiz, then its first deal");
    Pane pane;
    start(pane, "b");
    to_menu(pane);
    {
      LockHolder other(prefix());
      ASSERT_TRUE(other.held());
      pane.keys("Enter");
      ASSERT_TRUE(pane.shows(kInUse)) << pane.screen();
      pane.keys("Enter");
      ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
    }
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Name Of Player 1")) << pane.screen();
    {
      LockHolder other(prefix());
      ASSERT_TRUE(other.held());
      pane.type("ann");
      pane.keys("NPage");
      ASSERT_TRUE(pane.shows(kInUse)) << pane.screen();
      pane.keys("Enter");
      ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
    }
    pane.keys("Escape");
    ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
    // No game was dealt.
    EXPECT_EQ(first_catalogue_record(data()).next_item, 1);
  }
  {
    SCOPED_TRACE("the write-back at exit, tried again after the message");
    Pane pane;
    start(pane, "c");
    to_board(pane, false);
    answer_right(pane, 1);
    leave_quiz(pane);
    LockHolder other(prefix());
    ASSERT_TRUE(other.held());
    pane.keys("Escape");
    ASSERT_TRUE(pane.shows(kInUse)) << pane.screen();
    other.release();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
    const CatalogueRecord after = first_catalogue_record(data());
    EXPECT_EQ(after.next_item, 17);
    EXPECT_EQ(after.high_score, 100);
  }
  expect_sound_folder();
}

// SIGTERM while another process keeps the folder locked: the game tries once
// more, then ends without writing; the catalogue stays whole.
TEST_F(SharedFolder, AHangUpDoesNotWaitForALockedFolder) {
  Pane pane;
  start(pane, "a");
  to_board(pane, false);
  answer_right(pane, 1);
  leave_quiz(pane);
  // The deal is in the catalogue; the high score of 100 is not yet.
  const std::string before = contents(data() + "/GW.DBF");
  EXPECT_EQ(first_catalogue_record(data()).next_item, 17);
  LockHolder other(prefix());
  ASSERT_TRUE(other.held());
  const pid_t game = game_pid(player_folder("a"));
  ASSERT_GT(game, 0);
  const auto sent = std::chrono::steady_clock::now();
  kill(game, SIGTERM);
  ASSERT_TRUE(pane.shows("exit=0", 15000)) << pane.screen();
  EXPECT_LE(seconds_since(sent), 5);
  expect_terminal_given_back(pane, player_folder("a"));
  other.release();
  EXPECT_EQ(contents(data() + "/GW.DBF"), before);
  expect_sound_folder();
}

// Two games on one folder: each deal claims its items in the catalogue at
// once, so the second game deals on from the first (its block 1 is record
// 17), a game killed after its deal keeps the claim, and the higher score
// survives whoever ends last.
TEST_F(SharedFolder, TwoGamesDealOnFromEachOtherAndKeepTheHigherScore) {
  Pane a, b;
  start(a, "a");
  start(b, "b");
  // A: one game of 100, records 1 to 16.
  to_board(a, false);
  EXPECT_EQ(first_catalogue_record(data()).next_item, 17) << "the deal is not in the catalogue";
  answer_right(a, 1);
  leave_quiz(a);
  // B: a game of 200 on records 17 to 32, then a second game (33 to 40 and
  // 1 to 8: the order wraps and the next deal shuffles); B ends first.
  to_board(b, false);
  answer_right(b, 17);
  b.keys("Right");
  answer_right(b, 18, "Ann   200");
  leave_quiz(b);
  replay(b);
  EXPECT_EQ(first_catalogue_record(data()).next_item, 0);
  leave_quiz(b, false);
  b.keys("Escape");
  ASSERT_TRUE(b.shows("exit=0")) << b.screen();
  CatalogueRecord now = first_catalogue_record(data());
  EXPECT_EQ(now.next_item, 0);
  EXPECT_EQ(now.high_score, 200);

  a.keys("Escape");
  ASSERT_TRUE(a.shows("exit=0")) << a.screen();
  now = first_catalogue_record(data());
  EXPECT_EQ(now.next_item, 0) << "the game that ended last put back its own place";
  EXPECT_EQ(now.high_score, 200) << "the lower score of the game that ended last won";
  expect_sound_folder();
}

// kill -9 of a game on its board: its deal is already in the catalogue, so
// the next game deals on from it.
TEST_F(SharedFolder, AKilledGameKeepsItsClaim) {
  Pane a;
  start(a, "a");
  to_board(a, false);
  const pid_t game = game_pid(player_folder("a"));
  ASSERT_GT(game, 0);
  kill(game, SIGKILL);
  ASSERT_TRUE(a.shows("exit=137")) << a.screen();
  EXPECT_EQ(first_catalogue_record(data()).next_item, 17);

  Pane b;
  start(b, "b");
  to_board(b, false);
  answer_right(b, 17);
  leave_quiz(b);
  b.keys("Escape");
  ASSERT_TRUE(b.shows("exit=0")) << b.screen();
  EXPECT_EQ(first_catalogue_record(data()).next_item, 33);
  expect_sound_folder();
}

// Two games shuffle a large quiz at the same moment: one waits for the
// other, and the SEQUENCE index matches the table afterwards.
TEST_F(SharedFolder, ShufflesAtTheSameMomentLeaveASoundIndex) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    write_quiz(data(), numbered_items(20000), 0);
    Pane a, b;
    start(a, "a");
    start(b, "b");
    for (const Pane* p : {&a, &b}) {
      to_setup(*p);
      p->type("ann");
    }
    if (HasFatalFailure()) return;
    a.keys("NPage");
    b.keys("NPage");
    for (const Pane* p : {&a, &b}) {
      ASSERT_TRUE(p->shows("F1=Help")) << p->screen();
      EXPECT_EQ(p->screen().find(kInUse), std::string::npos);
      leave_quiz(*p, false);
      p->keys("Escape");
      ASSERT_TRUE(p->shows("exit=0")) << p->screen();
    }
    expect_sound_folder();
  }
}

// The quiz tool takes the same lock, and a game that outlives the tool's
// changes writes into the catalogue the tool left.
TEST_F(SharedFolder, TheQuizToolAndARunningGame) {
  if (!fs::exists(kQuizToolBinary)) GTEST_SKIP() << "the quiz tool is not built";
  std::string source = "title: Zebras\nfile: ZEB\n";
  for (int k = 1; k <= 16; ++k) source += "\nitem: Zebra | " + std::to_string(k) + "\nStripes.\n";
  const std::string source_path = folder_.path() + "/zeb.quiz";
  std::ofstream(source_path) << source;
  const std::string add = shell_quoted(kQuizToolBinary) + " add " + shell_quoted(data()) + " " + shell_quoted(source_path) + " 2>&1";

  {
    SCOPED_TRACE("the tool meets a locked folder");
    const std::string before = contents(data() + "/GW.DBF");
    LockHolder other(prefix());
    ASSERT_TRUE(other.held());
    const std::string out = output_of(add + "; echo \"exit=$?\"");
    EXPECT_NE(out.find("in use"), std::string::npos) << out;
    EXPECT_NE(out.find("exit=1"), std::string::npos) << out;
    EXPECT_EQ(contents(data() + "/GW.DBF"), before);
  }

  // A game plays while the tool puts in a new catalogue with a second quiz.
  Pane pane;
  start(pane, "a");
  to_board(pane, false);
  answer_right(pane, 1);
  leave_quiz(pane);
  const std::string out = output_of(add + "; echo \"exit=$?\"");
  ASSERT_NE(out.find("exit=0"), std::string::npos) << out;
  pane.keys("Escape");
  ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();

  KitErrors errors;
  xbase::TableKit kit(errors);
  kit.table_kit_init();
  ASSERT_GT(kit.table_open(data() + "/GW.DBF"), 0);
  int quizzes = 0;
  for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) {
    ++quizzes;
    const std::string file = xbase::strip_trailing_blanks(kit.table_get_text(kit.table_field("FILENAME")));
    const int32_t next = kit.table_get_number(kit.table_field("NEXT_ITEM"));
    const int32_t high = kit.table_get_number(kit.table_field("HIGHSCORE"));
    if (file == "EMP") {
      EXPECT_EQ(next, 17);
      EXPECT_EQ(high, 100);
    } else {
      EXPECT_EQ(file, "ZEB");
      EXPECT_EQ(next, 0);
      EXPECT_EQ(high, 0);
    }
  }
  kit.table_close_all();
  EXPECT_EQ(quizzes, 2);
  expect_sound_folder();
  EXPECT_EQ(table_faults(data() + "/ZEB1.DBF", data() + "/ZEB3.NTX"), std::vector<std::string>{});
}

// The tool replaces the quiz being played: the game's next deal finds new
// files and leaves the quiz instead of shuffling the old one over them.
TEST_F(SharedFolder, AQuizReplacedWhileItIsPlayed) {
  if (!fs::exists(kQuizToolBinary)) GTEST_SKIP() << "the quiz tool is not built";
  std::string source = "title: Emperors\nfile: EMP\n";
  for (int k = 1; k <= 18; ++k) source += "\nitem: Caesar | " + std::to_string(k) + "\nA crown.\n";
  const std::string source_path = folder_.path() + "/emp.quiz";
  std::ofstream(source_path) << source;

  Pane pane;
  start(pane, "a");
  to_board(pane, false);
  const std::string out = output_of(shell_quoted(kQuizToolBinary) + " add " + shell_quoted(data()) + " " +
                                    shell_quoted(source_path) + " 2>&1; echo \"exit=$?\"");
  ASSERT_NE(out.find("exit=0"), std::string::npos) << out;
  // Every block revealed ends the game; the next one would be dealt.
  for (int row = 0; row < 3; ++row) pane.keys("? Right ? Right ? Right ? Right Down");
  pane.keys("? Right ? Right ? Right ?");
  ASSERT_TRUE(pane.shows(kInUse)) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
  // Chosen again, the new quiz is played.
  replay(pane);
  pane.keys("? Right");  // the revealed block shows its names once the cursor has left it
  ASSERT_TRUE(pane.shows("Caesar")) << pane.screen();
  leave_quiz(pane, false);
  pane.keys("Escape");
  ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();
  expect_sound_folder();
}

}  // namespace
