// The set-up screen, the board and the study table in whole runs of the
// program: the ways into a game and back to the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/game_harness.h"
#include "play/game_script.h"

namespace {

using namespace harness;
using play_script::first_frame;

// This label stands only on the set-up form, so finding it in a frame tells that the form is open.
const std::string kNameOf1 = "Name Of Player 1";

// The board waiting for the first key of a game: the cursor on block 1.
bool board_waiting(const ScreenView& v, uint8_t cursor_attr) {
  // Block 1 covers rows 1 to 4 and columns 5 to 21. The score label alone would also match a board
  // whose cursor is elsewhere, so the block's colour is tested as well.
  return v.text(23, 32, 10) == "High Score" && v.all_attr(1, 5, 4, 21, cursor_attr);
}

// The default 0x0F is the cursor's attribute on the colour display; a monochrome run has to pass
// 0x07. The result is -1 when no board was shown, which the tests use to prove that no game began.
int first_board(const GameRun& run, uint8_t cursor_attr = 0x0F) {
  return first_frame(run, [&](const ScreenView& v) { return board_waiting(v, cursor_attr); });
}

// Both quizzes share the same twenty items, more than the sixteen blocks need. The file names are
// set here because play_script::quiz gives each quiz the same one, and two quizzes in one folder
// need their own.
std::vector<Quiz> two_quizzes() {
  const auto items = play_script::filled({}, 20);
  Quiz alpha = play_script::quiz("Alpha", items);
  alpha.file_name = "ALPHA";
  Quiz beta = play_script::quiz("Beta", items);
  beta.file_name = "BETA";
  return {alpha, beta};
}

TEST(SetUpRun, EscGoesBackToTheMenuAndTheNamesAreOfferedAgain) {
  DataDir dir;
  dir.write(two_quizzes());
  GameRun run(dir, keys(Enter, Enter, "ann", Enter, "bob", Esc,  // no game
                        Down, Enter, Esc,                         // Beta: the same names
                        Esc));
  EXPECT_EQ(run.exit_code(), 0);
  EXPECT_EQ(first_board(run), -1);
  EXPECT_FALSE(dir.exists("../work/GWSTUDY.DBF"));

  // Back at the menu: the header alone above it, the status rows blank.
  const int first_setup = run.find_frame(kNameOf1);
  // The menu is also shown before the first set-up screen, so the search for it starts from that
  // screen; otherwise the earlier menu would be found and the return never tested.
  ASSERT_GE(first_setup, 0);
  const int menu = run.find_frame(" Select Quiz ", first_setup);
  ASSERT_GT(menu, first_setup);
  const ScreenView m = run.frame(menu);
  EXPECT_FALSE(m.contains(kNameOf1));
  EXPECT_EQ(m.text(0, 31, 15), " G R I D W I T ");
  EXPECT_TRUE(m.blank(22, 0, 24, 79));

  const int again = run.find_frame(kNameOf1, menu);
  ASSERT_GT(again, menu);
  // The names come back as the form stored them: first letter upper-cased and padded with blanks
  // to the ten cells of the field.
  EXPECT_EQ(run.frame(again).text(6, 42, 10), "Ann       ");
  EXPECT_EQ(run.frame(again).text(8, 42, 10), "Bob       ");
}

TEST(SetUpRun, HelpThenEscPlaysNothing) {
  DataDir dir;
  dir.write(two_quizzes());
  // The 'x' closes the help, the first Esc leaves the form and the second leaves the menu.
  GameRun run(dir, keys(Enter, Enter, "ann", F1, 'x', Esc, Esc));
  const int help = run.find_frame(" Gridwit Help ");
  ASSERT_GE(help, 0);
  EXPECT_EQ(run.frame(help).text(3, 10, 43), "At least one player's name must be entered.");
  EXPECT_EQ(first_board(run), -1);
  EXPECT_EQ(run.exit_code(), 0);
}

TEST(SetUpRun, HelpThenAcceptKeepsWhatWasTyped) {
  DataDir dir;
  dir.write(two_quizzes());
  // F2 accepts the form when pressed there, but here it meets the open help and closes it; PgDn
  // then accepts. The last two keys leave the board and the menu.
  GameRun run(dir, keys(Enter, Enter, "ann", F1, F2, PgDn, Esc, Esc));
  const int board = first_board(run);
  ASSERT_GE(board, 0);
  EXPECT_EQ(run.frame(board).text(23, 3, 9), "Ann     0");
}

TEST(SetUpRun, ANameOnlyInTheSecondFieldIsAOnePlayerGame) {
  DataDir dir;
  dir.write(two_quizzes());
  play_script::Options o;
  // With an empty first name start() sends just Enter for that field, and "bob" goes into the
  // second one.
  o.name1 = "";
  o.name2 = "bob";
  GameRun run(dir, keys(play_script::start(o), Esc, Esc));
  const int board = first_board(run);
  ASSERT_GE(board, 0);
  const ScreenView v = run.frame(board);
  // The whole row is compared, so a score printed after Bob's name would fail the test. The first
  // score begins one blank after its name, at 3 + length + 1: column 4 for an empty name, column 7
  // for "Ann".
  std::string row23(80, ' ');
  row23.replace(4, 5, "    0");  // an empty first name: the score from column 4
  row23.replace(32, 15, "High Score    0");
  row23.replace(62, 3, "Bob");
  EXPECT_EQ(v.row(23), row23);
  EXPECT_EQ(v.attr(23, 8), 0x05);
  EXPECT_EQ(v.attr(23, 62), 0x03);  // not blinking: one player
  EXPECT_FALSE(v.contains("Quiz Over!"));
}

// The board and the status line of a new game on both kinds of display.
TEST(BoardRun, FrameAndStatusLineInColourAndMonochrome) {
  struct Case {
    bool colour;
    uint8_t board, normal, player1, player2, hint;
  };
  // The normal colour is also that of the cursor block, so it is passed to first_board below; the
  // colour default would never match on the monochrome display.
  for (const Case c : {Case{true, 0x1F, 0x0F, 0x05, 0x03, 0x04},
                       Case{false, 0x70, 0x07, 0x07, 0x70, 0x07}}) {
    SCOPED_TRACE(c.colour ? "colour" : "mono");
    DataDir dir;
    auto quizzes = two_quizzes();
    quizzes[0].high_score = 480;
    dir.write(quizzes);
    play_script::Options o;
    // Ten letters fill the field, which moves on by itself, so start() sends no Enter after this
    // name.
    o.name2 = "bartholome";
    RunOptions options;
    options.colour = c.colour;
    GameRun run(dir, keys(play_script::start(o), Esc, Esc), options);
    const int board = first_board(run, c.normal);
    ASSERT_GE(board, 0);
    const ScreenView v = run.frame(board);

    // Seventeen cells are the inner width of a block. Four such edges and five joints give 4 * 17
    // + 5 = 73 characters, columns 4 to 76.
    const std::string edge = std::string(17, '\xC4');
    auto line = [&](const char* first, const char* cross, const char* last) {
      return first + edge + cross + edge + cross + edge + cross + edge + last;
    };
    EXPECT_EQ(v.text(0, 4, 73), line("\xDA", "\xC2", "\xBF"));
    EXPECT_EQ(v.text(10, 4, 73), line("\xC3", "\xC5", "\xB4"));
    EXPECT_EQ(v.text(20, 4, 73), line("\xC0", "\xC1", "\xD9"));
    for (int row = 1; row < 20; ++row) {
      // Rows 5, 10 and 15 hold horizontal lines with joints, not plain vertical bars.
      if (row % 5 == 0) continue;
      for (int column : {4, 22, 40, 58, 76}) {
        EXPECT_EQ(v.ch(row, column), 0xB3) << row << "," << column;
      }
    }
    EXPECT_TRUE(v.all_attr(0, 4, 0, 76, c.board));
    EXPECT_TRUE(v.all_attr(20, 4, 20, 76, c.board));
    EXPECT_TRUE(v.all_attr(1, 76, 19, 76, c.board));

    EXPECT_EQ(v.text(22, 37, 5), "Alpha");
    EXPECT_EQ(v.attr(22, 37), c.normal);
    EXPECT_EQ(v.text(23, 0, 80),
              "   Ann     0                    High Score  480               Bartholome     0  ");
    // Bit 0x80 makes the text blink. Only the name of the player to move carries it; the score
    // beside it keeps the plain colour.
    EXPECT_EQ(v.attr(23, 3), c.player1 | 0x80);  // player 1 to move
    EXPECT_EQ(v.attr(23, 11), c.player1);
    EXPECT_EQ(v.attr(23, 32), c.normal);
    EXPECT_EQ(v.attr(23, 46), c.normal);
    EXPECT_EQ(v.attr(23, 62), c.player2);
    EXPECT_EQ(v.attr(23, 77), c.player2);
    EXPECT_EQ(v.text(24, 36, 7), "F1=Help");
    EXPECT_EQ(v.attr(24, 36), c.hint);
  }
}

// Alpha with the study sheet on and a miss; then Beta, with the option on
// or off.
Keys study_then_beta(char beta_study) {
  // In Alpha, Enter opens block 1 and Esc gives it up, which counts as a miss since its three
  // clues leave the game waiting after the first. The miss brings up the print question, answered
  // N. For Beta two Enters keep the names, and the answer to the last field starts the game.
  play_script::Options o;
  o.study_sheet = 'Y';
  return keys(play_script::start(o), Enter, Esc,  // block 1: a miss
              Esc, 'N',                           // the quiz ends; no sheet
              Down, Enter, Enter, Enter, 'Y', 'Y', beta_study,  // Beta, the same names
              Esc, Esc);
}

TEST(StudyTableRun, MadeAnewForTheNextQuizWithTheOption) {
  DataDir dir;
  dir.write(two_quizzes());
  RunOptions options;
  options.trace_changes = true;
  GameRun run(dir, study_then_beta('Y'), options);
  const std::vector<int> shown = run.appearances("Creating Study File...");
  ASSERT_EQ(shown.size(), 2u);
  // Each time on the terminal too, before the table is made.
  EXPECT_EQ(run.count_frames_with("Creating Study File..."), 2);
  for (int i : shown) {
    // appearances() gives indices into changes(), not into the frames, so the view is built from
    // there. This is why trace_changes is switched on for this run.
    const ScreenView v(run.changes()[static_cast<size_t>(i)]);
    EXPECT_EQ(v.text(11, 29, 22), "Creating Study File...");
    EXPECT_EQ(v.attr(11, 29), 0x71);
  }
  // Only Alpha asks: Beta has the option on too but ends without a miss. The empty RECORD column
  // then shows that Alpha's miss was dropped when the table was made again.
  EXPECT_EQ(run.count_frames_with("Print Study Sheet?:"), 1);
  EXPECT_TRUE(dir.read_numbers("../work/GWSTUDY.DBF", "RECORD").empty());
  EXPECT_TRUE(dir.exists("../work/GWSTUDY.NTX"));
}

TEST(StudyTableRun, KeptWhenTheNextQuizIsPlayedWithoutIt) {
  DataDir dir;
  dir.write(two_quizzes());
  GameRun run(dir, study_then_beta('N'));
  // Block k holds record k, so the miss on block 1 by the single player is stored as player 1,
  // record 1, and it survives a game without the option.
  EXPECT_EQ(dir.read_numbers("../work/GWSTUDY.DBF", "PLAYER"), std::vector<int32_t>{1});
  EXPECT_EQ(dir.read_numbers("../work/GWSTUDY.DBF", "RECORD"), std::vector<int32_t>{1});
  const std::string table = dir.read_file("../work/GWSTUDY.DBF");
  // Without this check a shorter file would make size() - 7 wrap round and substr throw.
  ASSERT_GE(table.size(), 7u);
  // The file ends with the numbers as right-aligned text and 0x1A, the end-of-file mark of a DBF
  // table.
  EXPECT_EQ(table.substr(table.size() - 7), " 1   1\x1A");
}

}  // namespace
