// Pointing (a click or a tap on a cell) through whole runs: each screen
// answers it as a player expects, and keys go on working as before.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "harness/game_harness.h"
#include "platform/console/keys.h"
#include "play/game_script.h"

namespace {

using namespace harness;
using console::point_code;
using play_script::block_left;
using play_script::block_top;
using play_script::item;
using play_script::start;

// A point in the middle of block k's window.
int on_block(int block) { return point_code(block_top(block) + 1, block_left(block) + 8); }

// Each comparison adds 1 or 0, so the sum is the number of tones at exactly that frequency.
int tones_of(const GameRun& run, int hz) {
  int n = 0;
  for (const auto& t : run.console().tones()) n += t.hz == hz;
  return n;
}

// The point value, as in "95 Pts.", stands for the clue window; find_frame gives -1 when no frame
// holds the text.
bool shows_clue_window(const GameRun& run) { return run.find_frame("Pts.") >= 0; }

// The status line's first score on the board as the run left it.
std::string last_board_score(const GameRun& run) {
  // Reads the last frame with "High Score", so the run must have reached the board. The five cells
  // hold a right-aligned number: a score of 100 reads as two blanks and "100".
  return run.frame(play_script::last_frame_with(run, "High Score")).text(23, 7, 5);
}

// The script holds the keys of a whole run from the title screen on, and the check looks at the
// finished run's frames and tones.
struct Case {
  const char* name;
  Keys script;
  std::function<void(const GameRun&)> check;
};

// GoogleTest finds this by argument lookup and prints the case's name in messages instead of the
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Pointing : public ::testing::TestWithParam<Case> {};

TEST_P(Pointing, EachScreenAnswersAPoint) {
  const Case& c = GetParam();
  DataDir dir;
  // Block 1 holds Athens, the first answer of the help list; block 2 has no
  // clue lines. Greece comes before Rome in the menu.
  auto items = play_script::filled({item(1, "Athens", "", {"One", "Two"}), item(2, "Sparta", "", {})});
  // Both quizzes hold the same items, so a check tells them apart by the title on the board.
  // quiz() gives every quiz the file name QUIZ, so one of them needs another name to have its own
  // file.
  harness::Quiz greece = play_script::quiz("Greece", items);
  greece.file_name = "GREECE";
  dir.write({greece, play_script::quiz("Rome", items)});
  // Each script stops where its check looks; the run then ends as on a
  // hang-up, along the program's normal path.
  RunOptions options;
  options.ends_by_hang_up = true;
  GameRun run(dir, c.script, options);
  c.check(run);
}

const Case kCases[] = {
    {"the title goes on and the point is spent", keys(point_code(7, 30)),
     [](const GameRun& run) {
       // The same cell lies on the first menu line, where a point opens the quiz. Had the menu
       // received the point as well, the set-up screen with its name fields would have appeared.
       EXPECT_GE(run.find_frame(" Select Quiz "), 0);
       EXPECT_EQ(run.find_frame("Name Of Player 1"), -1);
     }},
    {"a menu line takes the bar, a second point opens that quiz",
     keys(Enter, point_code(8, 30), point_code(8, 30), "ann", Enter, Enter, "YYN"),
     [](const GameRun& run) {
       // Row 8 is the second menu line while the bar starts on the first. The first point moves
       // the bar and the second opens Rome, whose centred title starts at column (80 - 4) / 2 =
       // 38.
       const int board = run.find_frame("High Score");
       ASSERT_GE(board, 0);
       EXPECT_EQ(run.frame(board).text(22, 38, 4), "Rome");
     }},
    {"a point on the bar opens its quiz", keys(Enter, point_code(7, 40), "ann", Enter, Enter, "YYN"),
     [](const GameRun& run) {
       const int board = run.find_frame("High Score");
       ASSERT_GE(board, 0);
       EXPECT_EQ(run.frame(board).text(22, 37, 6), "Greece");
     }},
    {"a set-up field takes the cursor", keys(Enter, Enter, point_code(8, 42), "bob", PgDn),
     [](const GameRun& run) {
       // The point lands on the second name field, so "bob" skips the first one and shows up at
       // the second player's place on the status line with its first letter upper-cased.
       const int board = run.find_frame("High Score");
       ASSERT_GE(board, 0);
       EXPECT_EQ(run.frame(board).text(23, 62, 3), "Bob");
     }},
    {"the set-up screen's hints are their keys: PgDn", keys(Enter, Enter, "ann", point_code(17, 30)),
     [](const GameRun& run) { EXPECT_GE(run.find_frame("High Score"), 0); }},
    {"the set-up screen's hints are their keys: F1", keys(Enter, Enter, point_code(18, 38)),
     [](const GameRun& run) { EXPECT_GE(run.find_frame("At least one player's name must be entered."), 0); }},
    {"the board's F1=Help is F1", keys(start(), point_code(24, 38)),
     [](const GameRun& run) { EXPECT_GE(run.find_frame("If there are two players"), 0); }},
    {"a set-up yes/no option turns over", keys(Enter, Enter, "ann", point_code(14, 44), PgDn),
     [](const GameRun& run) { EXPECT_GE(run.find_frame("Creating Study File..."), 0); }},
    {"a block moves the cursor there and opens it", keys(start(), on_block(6)),
     [](const GameRun& run) { EXPECT_GE(run.find_frame("Line 01 of Name 06"), 0); }},
    {"a used block only takes the cursor, without a beep", keys(start(), '?', Right, on_block(1), '?', Esc),
     [](const GameRun& run) {
       // Block 1 is used up by the first '?', and Right moves away so that the point has to bring
       // the cursor back. The tone check counts 100 Hz alone, so a tone of another pitch would not
       // fail it.
       EXPECT_FALSE(shows_clue_window(run));
       EXPECT_EQ(tones_of(run, 100), 0);
     }},
    {"the frame's lines and the status line do nothing",
     keys(start(), point_code(5, 10), point_code(3, 4), point_code(20, 30), point_code(23, 10), Esc),
     [](const GameRun& run) {
       // Blocks start at rows 1, 6, 11 and 16 and at column 5, so rows 5 and 20 and column 4 fall
       // on the frame. Here a tone of any pitch fails the case.
       EXPECT_FALSE(shows_clue_window(run));
       EXPECT_TRUE(run.console().tones().empty());
     }},
    {"the answer box's place opens it before the last line", keys(start(), Enter, point_code(23, 40)),
     [](const GameRun& run) {
       // Block 1 has two clue lines and Enter shows the first. The box must open without the
       // second, "Two", having been shown.
       const int box = run.find_frame("Answer: ");
       ASSERT_GE(box, 0);
       EXPECT_FALSE(run.frame(box).contains("Two"));
     }},
    {"a point elsewhere in block play neither beeps nor costs",
     keys(start(), Enter, point_code(2, 40), point_code(0, 0), point_code(12, 2), Esc),
     [](const GameRun& run) {
       // A further clue line would lower the value from 100 to 95, so the absence of "95 Pts."
       // shows that none of the points was taken as a request for one.
       EXPECT_EQ(run.find_frame("95 Pts."), -1);
       EXPECT_TRUE(run.console().tones().empty());
     }},
    {"a help-list line is the answer given", keys(start(), Enter, Enter, Enter, point_code(16, 40), Esc),
     [](const GameRun& run) {
       // The three Enters choose block 1, open the answer box and leave it blank, which brings up
       // the list. The point falls on its first line, Athens, the right answer after one clue
       // line, hence the full 100.
       EXPECT_GE(run.find_frame(" Help List "), 0);
       EXPECT_EQ(last_board_score(run), "  100");
     }},
    {"Press Any Key goes on and the point is spent", keys(start(), Right, Enter, on_block(6), Esc),
     [](const GameRun& run) {
       // Block 2 has no clue lines, so choosing it gives the message. The point that dismisses it
       // lies on block 6, which must stay closed.
       EXPECT_GE(run.find_frame("Error - No Clue Found For:"), 0);
       EXPECT_FALSE(run.find_frame("Line 01 of Name 06") >= 0);
     }},
    {"the help screen goes on and the point is spent", keys(start(), F1, on_block(6), Esc),
     [](const GameRun& run) {
       // With the board in front, the same point would open block 6, so a clue window would mean
       // that the point had been used twice.
       EXPECT_GE(run.find_frame(" Gridwit Help "), 0);
       EXPECT_FALSE(shows_clue_window(run));
     }},
};

// Test names may not hold blanks or punctuation, so each such character becomes an underscore. Two
// case names must therefore differ in more than punctuation. The cast keeps isalnum within its
// allowed range where char is signed.
INSTANTIATE_TEST_SUITE_P(Screens, Pointing, ::testing::ValuesIn(kCases), [](const auto& test) {
  std::string name;
  for (const char* p = test.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

}  // namespace
