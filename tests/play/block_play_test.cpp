// Block play through whole games: the clue lines and their windows, the
// point value, the answer box and the help list, the score.
#include <gtest/gtest.h>

#include "harness/game_harness.h"
#include "play/game_script.h"

namespace {

using namespace harness;
using play_script::block_left;
using play_script::block_top;
using play_script::first_frame;
using play_script::item;
using play_script::lines;
using play_script::Options;
using play_script::start;
using play_script::Turns;

std::string score1(const ScreenView& v) { return v.text(23, 7, 5); }

// The screen after the run's last turn on the board: the board waiting for
// the Esc that ends the game.
ScreenView board_at_end(const GameRun& run) {
  return run.frame(play_script::last_frame_with(run, "High Score"));
}

int tones_of(const GameRun& run, int hz) {
  int n = 0;
  for (const auto& t : run.console().tones()) n += t.hz == hz;
  return n;
}

// A clue line of exactly 31 characters.
const std::string k31 = "Thirty-one characters of clue..";

TEST(BlockPlay, WindowsAndTheFallingPointValue) {
  DataDir dir;
  const auto items = play_script::filled({item(1, "Julius", "Caesar", {k31, "Second line", "Third line"})});
  dir.write({play_script::quiz("Rome", items)});
  // Space and Down each show the next line; the last line opens the box.
  GameRun run(dir, keys(start(), Enter, ' ', Down, "julius caesar", Enter, Esc, Enter, Esc));

  const ScreenView first = run.frame_with("100 Pts.");
  // The points bar: row 0, columns 35 to 44, the text from column 36.
  EXPECT_EQ(first.text(0, 35, 10), " 100 Pts. ");
  EXPECT_TRUE(first.all_attr(0, 35, 0, 44, 0x4F));
  // Three lines of width 31: rows 1 to 5, columns 23 to 57, double border.
  EXPECT_EQ(first.ch(1, 23), 0xC9);
  EXPECT_EQ(first.ch(1, 57), 0xBB);
  EXPECT_EQ(first.ch(5, 23), 0xC8);
  EXPECT_EQ(first.ch(5, 57), 0xBC);
  EXPECT_EQ(first.ch(3, 23), 0xBA);
  EXPECT_EQ(first.text(2, 24, 33), " " + k31 + " ");
  EXPECT_TRUE(first.all_attr(1, 23, 5, 57, 0x4F));
  EXPECT_TRUE(first.blank(3, 24, 4, 56));  // one line at a time
  EXPECT_FALSE(first.contains("Answer: "));

  const ScreenView second = run.frame_with("95 Pts.");
  EXPECT_EQ(second.text(0, 35, 10), " 95 Pts.  ");
  EXPECT_EQ(second.text(3, 25, 11), "Second line");
  EXPECT_TRUE(second.blank(4, 24, 4, 56));

  // The third and last line: 90 Pts. and the answer box at once.
  const ScreenView third = run.frame_with("90 Pts.");
  EXPECT_EQ(third.text(4, 25, 10), "Third line");
  EXPECT_EQ(third.text(23, 22, 8), "Answer: ");
  EXPECT_EQ(third.ch(22, 20), 0xDA);
  EXPECT_EQ(third.ch(24, 61), 0xD9);
  EXPECT_EQ(third.attr(23, 22), 0x70);
  EXPECT_TRUE(third.all_attr(23, 30, 23, 60, 0x1F));

  // Right in small letters: 90 points; the board and status line are back.
  const ScreenView end = board_at_end(run);
  EXPECT_EQ(score1(end), "   90");
  EXPECT_EQ(end.text(0, 35, 10), "\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4");
  EXPECT_FALSE(end.contains("Answer: "));
  EXPECT_EQ(end.text(22, 38, 4), "Rome");
}

TEST(BlockPlay, TwentyLinesDownToFivePointsAndTheBoxOpensByItself) {
  DataDir dir;
  const auto items = play_script::filled({item(1, "Nero", "", lines(20, "Nero"))});
  dir.write({play_script::quiz("Rome", items)});
  Keys k = start();
  k.add(Enter);
  for (int i = 0; i < 19; ++i) k.add(' ');
  k.add("Nero").add(Enter).add(Esc).add(Enter).add(Esc);
  GameRun run(dir, k);

  const int five = run.find_frame_at(0, 35, " 5 Pts.");
  ASSERT_GE(five, 0);
  const ScreenView last = run.frame(five);
  EXPECT_EQ(last.text(0, 35, 10), " 5 Pts.   ");
  EXPECT_EQ(last.text(23, 22, 8), "Answer: ");
  // Twenty lines of 17 characters: rows 1 to 22; the answer box covers the
  // middle of the bottom border.
  const int left = 38 - 15 / 2;
  EXPECT_EQ(last.text(21, left + 2, 15), "Line 20 of Nero");
  EXPECT_EQ(last.ch(21, left), 0xBA);
  EXPECT_EQ(last.ch(22, 20), 0xDA);
  EXPECT_EQ(score1(board_at_end(run)), "    5");
}

TEST(BlockPlay, AllCluesAtOnce) {
  const auto items = play_script::filled({item(1, "Julius", "Caesar", {"One", "Two", "Three"})});
  Options o;
  o.one_at_a_time = 'N';
  struct Case {
    const char* typed;
    const char* score;
    int beeps;
  };
  const Case cases[] = {{"Julius Caesar", "  100", 0}, {"Brutus", "    0", 1}};
  for (const Case& c : cases) {
    DataDir dir;
    dir.write({play_script::quiz("Rome", items)});
    Keys end = c.beeps == 0 ? keys(Esc, Enter, Esc) : keys(Esc, Esc);
    GameRun run(dir, keys(start(o), Enter, c.typed, Enter, end));
    const ScreenView shown = run.frame_with("Answer: ");
    EXPECT_EQ(shown.text(0, 36, 8), "100 Pts.");
    EXPECT_EQ(shown.text(2, 38, 3), "One");
    EXPECT_EQ(shown.text(3, 38, 3), "Two");
    EXPECT_EQ(shown.text(4, 38, 5), "Three");
    // One answer only: a wrong one ends block play.
    EXPECT_EQ(score1(board_at_end(run)), c.score) << c.typed;
    EXPECT_EQ(tones_of(run, 100), c.beeps) << c.typed;
  }
}

// A wrong answer costs 10 from a score above 10; 10 or less stays.
TEST(BlockPlay, WrongAnswerPenalty) {
  const auto items = play_script::filled({item(1, "Nero", "", lines(20, "Nero"))});
  struct Case {
    int answer_line;  // block 1 answered right on this line; 0: not played
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {18, "   15", "    5"},
      {19, "   10", "   10"},
      {20, "    5", "    5"},
      {0, "    0", "    0"},
      {1, "  100", "   90"},
  };
  for (const Case& c : cases) {
    DataDir dir;
    dir.write({play_script::quiz("Rome", items)});
    Keys k = start();
    if (c.answer_line > 0) {
      k.add(Enter);
      for (int i = 1; i < c.answer_line; ++i) k.add(' ');
      if (c.answer_line < 20) k.add(Enter);
      k.add("Nero").add(Enter);
    }
    // Block 2: a wrong answer on its first line, then Esc on the second.
    k.add(Right).add(Enter).add(Enter).add("Otho").add(Enter).add(Esc).add(Esc);
    if (c.answer_line > 0) k.add(Enter);  // the result
    k.add(Esc);
    GameRun run(dir, k);
    const int second_line = run.find_frame("Line 02 of Name 02");
    ASSERT_GE(second_line, 0) << c.answer_line;
    const ScreenView after = run.frame(second_line);
    EXPECT_EQ(score1(after), c.after) << c.answer_line;
    // The next line is worth 5 less.
    EXPECT_EQ(after.text(0, 36, 7), "95 Pts.") << c.answer_line;
    const int box = run.find_frame("Answer: Otho");
    ASSERT_GE(box, 0);
    EXPECT_EQ(score1(run.frame(box)), c.before) << c.answer_line;
    EXPECT_EQ(tones_of(run, 100), 1) << c.answer_line;
  }
}

TEST(BlockPlay, ComparingAnswers) {
  const auto items = play_script::filled({item(1, "Marcus", "Aurelius", {"One", "Two", "Three"})});
  struct Case {
    Keys typed;  // in the answer box
    bool right;
  };
  const Case cases[] = {
      {keys("MARCUS aurelius", Enter), true},
      {keys("Marcus Aurelius   ", Enter), true},  // trailing blanks do not matter
      {keys("Marcus Aurelius", Esc), true},       // Esc submits the text
      {keys("Marcus Aurelius", Down), true},
      {keys(" Marcus Aurelius", Enter), false},
      {keys("Marcus  Aurelius", Enter), false},
      {keys("Marcus Aurelius.", Enter), false},
      {keys("MarcusAurelius", Enter), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    DataDir dir;
    dir.write({play_script::quiz("Rome", items)});
    // Right: Esc on the board and a key for the result. Wrong: Esc on the
    // second line, then on the board.
    GameRun run(dir, keys(start(), Enter, Enter, c.typed, c.right ? keys(Esc, Enter) : keys(Esc, Esc), Esc));
    EXPECT_EQ(score1(board_at_end(run)), c.right ? "  100" : "    0") << "case " << i;
  }
}

TEST(BlockPlay, EscInTheClueWindowIsAMissWithoutPenalty) {
  DataDir dir;
  const auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});
  Options o;
  o.name2 = "bob";
  Turns t(items);
  t.win(2);   // Ann: 100
  t.miss(1);  // Bob
  t.miss(1);  // Ann: Esc costs nothing
  t.win(1);   // Bob: still worth 100
  t.esc().key(keys(Enter));
  GameRun run(dir, keys(start(o), t.keys(), Esc));
  const ScreenView tie = run.frame_with("It's A Tie!");
  EXPECT_EQ(tie.text(23, 7, 5), "  100");
  EXPECT_EQ(tie.text(23, 66, 5), "  100");
  EXPECT_TRUE(run.console().tones().empty());
}

TEST(BlockPlay, KeysInTheClueWindow) {
  DataDir dir;
  const auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});
  // F1 costs nothing; other keys beep and wait.
  GameRun run(dir, keys(start(), Enter, F1, Esc, 'x', Left, Enter, "Name 01 Item", Enter, Esc, Enter, Esc));
  EXPECT_EQ(run.find_frame("95 Pts."), -1);
  EXPECT_EQ(tones_of(run, 100), 2);
  EXPECT_EQ(score1(board_at_end(run)), "  100");
  const ScreenView help = run.frame_with(" Gridwit Help ");
  EXPECT_TRUE(help.contains("You may enter an answer by pressing ENTER, or receive"));
}

// Block play leaves the board and the status line as they were.
TEST(BlockPlay, TheScreenComesBackAfterAMiss) {
  DataDir dir;
  const auto items = play_script::filled({item(1, "Nero", "", lines(20, "Nero"))});
  dir.write({play_script::quiz("Rome", items)});
  GameRun run(dir, keys(start(), Enter, ' ', ' ', Esc, Esc, Esc));
  const int play = run.find_frame("100 Pts.");
  ASSERT_GT(play, 0);
  const int back = first_frame(run, [](const ScreenView& v) { return !v.contains("Pts."); }, play);
  ASSERT_GT(back, play);
  EXPECT_EQ(run.frames()[play - 1].cells, run.frames()[back].cells);
}

TEST(BlockPlay, HelpList) {
  // Blocks 1 and 2 have the same answer: the list shows it once.
  const auto items = play_script::filled(
      {item(1, "Athens", "", {"One", "Two"}), item(2, "Athens", "", {"One", "Two"})});
  DataDir dir;
  dir.write({play_script::quiz("Rome", items)});
  Turns t(items);
  // Enter on the blank box opens the list; its first entry is Athens.
  t.choose(1).key(keys(Enter, Enter, Enter));
  // Block 3: the list left with Esc gives a blank answer, which is wrong.
  t.choose(3).key(keys(Enter, Enter, Esc, Esc));
  t.esc().key(keys(Enter));
  GameRun run(dir, keys(start(), t.keys(), Esc));

  const ScreenView list = run.frame_with(" Help List ");
  // 13 wide: border at columns 32 and 48, top-left corner at row 15.
  EXPECT_EQ(list.ch(15, 32), 0xC9);
  EXPECT_EQ(list.ch(15, 48), 0xBB);
  EXPECT_EQ(list.text(16, 33, 15), " Athens        ");
  EXPECT_EQ(list.text(17, 34, 12), "Name 03 Item");
  EXPECT_EQ(list.ch(24, 32), 0xC8);  // 15 distinct answers, 8 shown
  int athens = 0;
  for (int r = 16; r <= 23; ++r) athens += list.text(r, 34, 6) == "Athens";
  EXPECT_EQ(athens, 1);

  // 100 for block 1, less 10 for the blank answer.
  const ScreenView over = run.frame_with("Quiz Over!");
  EXPECT_EQ(over.text(23, 7, 5), "   90");
  EXPECT_EQ(run.count_frames_with(" Help List "), 2);
  EXPECT_EQ(tones_of(run, 100), 1);
}

TEST(BlockPlay, WithoutTheHelpListABlankAnswerIsWrong) {
  DataDir dir;
  const auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});
  Options o;
  o.help_list = 'N';
  GameRun run(dir, keys(start(o), Enter, Enter, Enter, Esc, Esc, Esc));
  EXPECT_EQ(run.find_frame(" Help List "), -1);
  EXPECT_EQ(tones_of(run, 100), 1);
  EXPECT_GE(run.find_frame("95 Pts."), 0);
}

TEST(BlockPlay, ABlockWithoutClueLines) {
  DataDir dir;
  const auto items = play_script::filled({item(1, "Marcus", "Aurelius", {})});
  dir.write({play_script::quiz("Rome", items)});
  Options o;
  o.study_sheet = 'Y';
  // The message box; then the quiz ends and the miss is offered for print.
  GameRun run(dir, keys(start(o), Enter, Enter, Esc, 'N', Esc));
  const ScreenView box = run.frame_with("Error - No Clue Found For:");
  EXPECT_TRUE(box.contains("Marcus Aurelius"));
  EXPECT_TRUE(box.contains("Press Any Key..."));
  EXPECT_FALSE(box.contains("Pts."));
  EXPECT_EQ(score1(board_at_end(run)), "    0");
  EXPECT_GE(run.find_frame("Print Study Sheet?:"), 0);
  EXPECT_EQ(dir.read_numbers("../work/GWSTUDY.DBF", "RECORD"), std::vector<int32_t>{1});
}

// Misses by both players, and the same miss again, each recorded once.
TEST(BlockPlay, MissesAreRecordedOncePerPlayerAndItem) {
  DataDir dir;
  const auto items = play_script::filled({}, 20);
  dir.write({play_script::quiz("Rome", items)});
  Options o;
  o.name2 = "bob";
  o.study_sheet = 'Y';
  Turns t(items);
  t.miss(7).miss(7).miss(7).reveal(3).miss(2).win(7).esc();
  t.key(keys(Enter, 'N'));
  GameRun run(dir, keys(start(o), t.keys(), Esc));
  EXPECT_EQ(dir.read_numbers("../work/GWSTUDY.DBF", "PLAYER"), (std::vector<int32_t>{1, 2, 2}));
  EXPECT_EQ(dir.read_numbers("../work/GWSTUDY.DBF", "RECORD"), (std::vector<int32_t>{7, 7, 2}));
}

TEST(BlockPlay, MonochromeAttributes) {
  DataDir dir;
  const auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});
  Options o;
  o.name2 = "bob";
  Turns t(items);
  // Ann misses, Bob wins the top row.
  t.miss(16).win(1).miss(16).win(2).miss(16).win(3).miss(16);
  t.choose(4).key(keys(Enter, "Name 04 Item"));
  t.key(keys(Enter)).esc().key(keys(Enter));
  RunOptions mono;
  mono.colour = false;
  GameRun run(dir, keys(start(o), t.keys(), Esc), mono);
  const ScreenView box = run.frame_with("Answer: Name 04");
  EXPECT_TRUE(box.all_attr(0, 35, 0, 44, 0x07));  // points
  EXPECT_EQ(box.attr(1, 38 - 18 / 2), 0x07);      // the clue window's border
  EXPECT_EQ(box.attr(23, 22), 0x70);              // the answer box
  EXPECT_EQ(box.attr(23, 30), 0x07);              // its field
  const int f = run.find_frame_at(11, 33, "50 Point Bonus!");
  ASSERT_GE(f, 0);
  EXPECT_EQ(run.frame(f).attr(11, 33), 0x87);
  EXPECT_EQ(run.frame(f).attr(10, 31), 0x07);
  // A block won by Bob on a monochrome display: names in 0x70 on 0x70.
  const ScreenView end = run.frame_with("The Winner Is - Bob!");
  EXPECT_EQ(end.attr(block_top(1), block_left(1)), 0x70);
  EXPECT_EQ(end.text(block_top(1) + 1, block_left(1) + 5, 7), "Name 01");
  EXPECT_EQ(end.attr(block_top(1) + 1, block_left(1) + 5), 0x70);
}

}  // namespace
