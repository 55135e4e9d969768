/*
 * Checks what the board and status line drawing leaves on the screen, cell by cell, as characters
 * and attributes. Each test builds a fresh Stage, sets fields of its game state, calls the drawing
 * functions on its window kit and reads the screen back in screen coordinates. The tables of block
 * and status cases run one test body over colour and mono displays. Most tests call show_board
 * first, because the blocks and the status line are drawn into windows that must be on the screen.
 */
#include "play/board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play/play_fixture.h"

namespace {

using namespace play;

using play_test::Stage;

TEST(BoardFrame, DrawsTheGridOfSixteenCells) {
  Stage st;
  st.show_board();
  // draw_board_frame receives nothing but the window kit, so the window and the colour it draws
  // with have to be made current beforehand.
  st.wk.window_activate(st.s.frame.windows.main_window);
  st.wk.window_set_attribute(st.s.frame.colours.attr_board);
  draw_board_frame(st.s.wk);

  const std::string top = "┌─────────────────┬─────────────────┬─────────────────┬─────────────────┐";
  const std::string open = "│                 │                 │                 │                 │";
  const std::string inner = "├─────────────────┼─────────────────┼─────────────────┼─────────────────┤";
  const std::string bottom = "└─────────────────┴─────────────────┴─────────────────┴─────────────────┘";
  std::vector<std::string> expected;
  // Rows 0 and 20 are multiples of 5 too, so they are picked out before the inner test. That
  // leaves 5, 10 and 15 as inner lines, with four open rows between two lines.
  for (int row = 0; row <= 20; ++row) {
    expected.push_back(row == 0 ? top : row == 20 ? bottom : row % 5 == 0 ? inner : open);
  }
  // The picture runs from column 4 to 76, which is 73 cells: five vertical lines and four
  // interiors of 17.
  EXPECT_EQ(Stage::picture_of(st.grid(), 0, 4, 20, 76), expected);

  // The lines are in the board colour; the cell interiors are the block
  // windows, untouched by the frame.
  for (auto [row, column] : std::vector<std::pair<int, int>>{
           {0, 4}, {0, 76}, {5, 22}, {10, 4}, {20, 58}, {13, 40}, {20, 76}}) {
    EXPECT_EQ(st.attr(row, column), 0x1F) << row << "," << column;
  }
  // Outside the frame the main window is still blank.
  EXPECT_EQ(st.text(3, 0, 4), "    ");
  EXPECT_EQ(st.text(21, 0, 80), std::string(80, ' '));
}

TEST(BoardLines, FirstMiddleAndLastPieces) {
  Stage st;
  st.wk.window_activate(st.s.frame.windows.main_window);
  const char pieces[3] = {'<', '=', '>'};
  // The arguments are row, first column, last column, with both ends included. Columns 10 to 14
  // give one first piece, three middle pieces and one last piece; the text read starts one cell
  // earlier and ends one later to catch an overrun.
  draw_horizontal_line(st.s.wk, 2, 10, 14, pieces);
  EXPECT_EQ(st.text(2, 9, 7), " <===> ");
  // Here the fixed coordinate, column 30, comes first, followed by the first and last row. Rows 4
  // to 7 hold the four pieces, and rows 3 and 8 must stay blank.
  draw_vertical_line(st.s.wk, 30, 4, 7, pieces);
  EXPECT_EQ(st.text(3, 30, 1) + st.text(4, 30, 1) + st.text(5, 30, 1) + st.text(6, 30, 1) +
                st.text(7, 30, 1) + st.text(8, 30, 1),
            " <==> ");
  // The shortest line tried has two cells: first and last piece, with no middle piece between
  // them.
  draw_horizontal_line(st.s.wk, 12, 40, 41, pieces);
  EXPECT_EQ(st.text(12, 39, 4), " <> ");
}

// One drawing of a block and the attributes expected from it. An open block shows no names, so its
// text_attr of 0 is never compared.
struct BlockCase {
  const char* what;
  bool colour;
  BlockState state;
  uint8_t given;
  bool as_cursor;
  uint8_t text_attr;  // the names' attribute; the rest takes `given`
};

// A revealed or won block has name colours of its own, but under the cursor the names take the
// given attribute. Compare revealed, 0x1E on 0x1F, with revealed under the cursor, 0x0F
// throughout.
const BlockCase kBlockCases[] = {
    {"open", true, BlockState::kOpen, 0x1F, false, 0},
    {"open under the cursor", true, BlockState::kOpen, 0x0F, true, 0},
    {"revealed", true, BlockState::kRevealed, 0x1F, false, 0x1E},
    {"revealed under the cursor", true, BlockState::kRevealed, 0x0F, true, 0x0F},
    {"won by player 1", true, BlockState::kPlayer1, 0x50, false, 0x50},
    {"won by player 2", true, BlockState::kPlayer2, 0x30, false, 0x30},
    {"won, under the cursor", true, BlockState::kPlayer2, 0x0F, true, 0x0F},
    {"mono open", false, BlockState::kOpen, 0x70, false, 0},
    {"mono revealed", false, BlockState::kRevealed, 0x70, false, 0x01},
    {"mono won by player 1", false, BlockState::kPlayer1, 0x70, false, 0x07},
    {"mono won by player 2", false, BlockState::kPlayer2, 0x70, false, 0x70},
    {"mono won, under the cursor", false, BlockState::kPlayer1, 0x07, true, 0x07},
};

TEST(DrawBlock, FaceAndAttributesByStateAndDisplay) {
  for (const BlockCase& bc : kBlockCases) {
    // Blocks 1 and 16 are opposite corners of the board, so a wrong row or column step shows up in
    // the second.
    for (int k : {1, 16}) {
      SCOPED_TRACE(std::string(bc.what) + ", block " + std::to_string(k));
      Stage st(bc.colour);
      st.show_board();
      BlockRecord& b = st.s.game.blocks[k];
      b.state = bc.state;
      // The names are set for open blocks as well, so that the blank rows expected below prove
      // that the state hides them.
      b.name1 = "Abe";
      b.name2 = "Lincoln";
      draw_block(st.s.wk, st.s.frame.colours, st.s.game, k, bc.given, bc.as_cursor);

      const int top = b.top_row, left = b.left_column;
      for (int r = top; r < top + 4; ++r) {
        for (int c = left; c < left + 17; ++c) {
          // A name starts at half the free width. Abe leaves 17 - 3 = 14 cells, so it covers
          // offsets 7 to 9; Lincoln leaves 10 and covers 5 to 11. The blanks beside a name keep
          // the given attribute.
          const bool name1 = r == top + 1 && c >= left + 7 && c < left + 10;
          const bool name2 = r == top + 2 && c >= left + 5 && c < left + 12;
          const bool text = bc.state != BlockState::kOpen && (name1 || name2);
          ASSERT_EQ(st.attr(r, c), text ? bc.text_attr : bc.given) << r << "," << c;
        }
      }
      if (bc.state == BlockState::kOpen) {
        EXPECT_EQ(st.text(top + 1, left, 17), std::string(17, ' '));
        EXPECT_EQ(st.text(top + 2, left, 17), std::string(17, ' '));
      } else {
        EXPECT_EQ(st.text(top + 1, left, 17), "       Abe       ");
        EXPECT_EQ(st.text(top + 2, left, 17), "     Lincoln     ");
      }
      EXPECT_EQ(st.text(top, left, 17), std::string(17, ' '));
      // The neighbouring frame cells are not touched.
      EXPECT_EQ(st.cell(top, left - 1).attr, st.s.frame.colours.attr_normal);
    }
  }
}

TEST(DrawBlock, NamesOfEveryLengthAreCentred) {
  Stage st;
  st.show_board();
  BlockRecord& b = st.s.game.blocks[6];  // rows 6 to 9, columns 23 to 39
  b.state = BlockState::kPlayer1;
  b.name1 = "";
  // Fifteen letters leave two free cells, one on each side. The empty name beside it must give a
  // blank row.
  b.name2 = "FifteenLetters!";
  draw_block(st.s.wk, st.s.frame.colours, st.s.game, 6, 0x50, false);
  EXPECT_EQ(st.text(7, 23, 17), std::string(17, ' '));
  EXPECT_EQ(st.text(8, 23, 17), " FifteenLetters! ");
  // An odd remainder goes to the right: 17 - 2 = 15 leaves 7 blanks before AB and 8 after it.
  b.name1 = "AB";
  draw_block(st.s.wk, st.s.frame.colours, st.s.game, 6, 0x50, false);
  EXPECT_EQ(st.text(7, 23, 17), "       AB        ");
}

// Fills an expected row up to the screen width. The text may have at most 80 characters, because
// the subtraction is unsigned and would wrap around.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The status line of a game: names, scores, title and high score.
struct StatusCase {
  const char* what;
  bool colour;
  int16_t players;
  std::string name1, name2;
  int16_t score1, score2, high;
  std::string title;
  std::vector<std::string> rows;  // screen rows 22 to 24
};

// Titles are centred without their trailing blanks: World Capitals counts as 14 characters and
// starts at (80 - 14) / 2 = 33. The high score has four places, so 9999 still fits and 12345
// becomes asterisks, while a player's score has five and can show 32767.
const StatusCase kStatusCases[] = {
    {"one player", true, 1, "Ann", "", 0, 0, 0, "World Capitals      ",
     {"                                 World Capitals",
      "   Ann     0                    High Score    0",
      "                                    F1=Help"}},
    {"two players, ten-letter second name", true, 2, "Ann", "Bartholome", 35, 120, 480,
     "Rivers",
     {"                                     Rivers",
      "   Ann    35                    High Score  480               Bartholome   120",
      "                                    F1=Help"}},
    {"empty first name, a second name in a one-player game", true, 1, "", "Bob", 5, 0, 9999,
     "T",
     {"                                       T",
      "        5                       High Score 9999",
      "                                    F1=Help"}},
    {"mono, thirty-character title", false, 2, "Al", "Bo", 1500, 32767, 12345,
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234",
     {"                         ABCDEFGHIJKLMNOPQRSTUVWXYZ1234",
      "   Al  1500                     High Score ****               Bo 32767",
      "                                    F1=Help"}},
};

TEST(StatusLine, NamesScoresTitleAndHighScore) {
  for (const StatusCase& sc : kStatusCases) {
    SCOPED_TRACE(sc.what);
    Stage st(sc.colour);
    st.show_board();
    GameState& g = st.s.game;
    g.player_count = sc.players;
    // Players count from 1, so entry 0 of the names, score columns and scores is only a filler.
    g.player_name = {"", sc.name1, sc.name2};
    // The names start at columns 3 and 62, and each score field follows after one blank. Ann gives
    // 3 + 3 + 1 = 7, Bartholome 62 + 10 + 1 = 73.
    g.score_column = {0, static_cast<int16_t>(sc.name1.size() + 4),
                      static_cast<int16_t>(sc.name2.size() + 63)};
    g.score = {0, sc.score1, sc.score2};
    st.s.data.quizzes.chosen_quiz = 3;
    st.s.data.quizzes.quiz_titles[3] = sc.title;
    st.s.data.quizzes.quiz_high_scores[3] = sc.high;
    // In a one-player game only the second name may stand at the right,
    // and the turn loop writes it; the status line leaves it out.
    draw_status_line(st.s.wk, st.s.frame, st.s.data.quizzes, st.s.game);

    for (int r = 0; r < 3; ++r) EXPECT_EQ(st.text(22 + r, 0, 80), padded(sc.rows[r])) << r;

    const frame::ColourScheme& c = st.s.frame.colours;
    EXPECT_EQ(st.attr(22, 40), c.attr_normal);
    EXPECT_EQ(st.attr(23, 32), c.attr_normal);
    EXPECT_EQ(st.attr(23, 46), c.attr_normal);
    EXPECT_EQ(st.attr(24, 36), c.attr_hint);
    EXPECT_EQ(st.attr(24, 42), c.attr_hint);
    // An empty name has no letter at column 3 whose colour could be checked.
    if (!sc.name1.empty()) {
      EXPECT_EQ(st.attr(23, 3), c.attr_player1);
    }
    // The whole five-cell field has the player's colour, including the blanks before the digits.
    for (int col = g.score_column[1]; col < g.score_column[1] + 5; ++col) {
      EXPECT_EQ(st.attr(23, col), c.attr_player1) << col;
    }
    if (sc.players == 2) {
      EXPECT_EQ(st.attr(23, 62), c.attr_player2);
      for (int col = g.score_column[2]; col < g.score_column[2] + 5; ++col) {
        EXPECT_EQ(st.attr(23, col), c.attr_player2) << col;
      }
    }
  }
}

TEST(StatusLine, ScoresChangeUnderAPopUp) {
  Stage st;
  st.show_board();
  GameState& g = st.s.game;
  g.player_count = 2;
  g.player_name = {"", "Ann", "Bob"};
  g.score_column = {0, 7, 66};
  draw_status_line(st.s.wk, st.s.frame, st.s.data.quizzes, st.s.game);

  // The answer box of block play over the middle of the status line.
  const screen::WindowHandle popup = st.wk.window_define(22, 20, 24, 61);
  st.wk.window_save_under();
  st.wk.window_set_attribute(0x70);
  st.wk.window_set_border(screen::kBorderSingle, 0x70);
  st.wk.window_activate(popup);

  // The scores change while the box is the active window, so draw_scores has to reach the status
  // window beneath it.
  g.score = {0, 95, 10};
  draw_scores(st.s.wk, st.s.frame, st.s.game);
  EXPECT_EQ(st.text(23, 7, 5), "   95");
  EXPECT_EQ(st.attr(23, 7), st.s.frame.colours.attr_player1);
  EXPECT_EQ(st.text(23, 66, 5), "   10");
  EXPECT_EQ(st.attr(23, 70), st.s.frame.colours.attr_player2);
  EXPECT_EQ(st.text(23, 20, 1), "\xB3");  // the box stays on top
  EXPECT_EQ(st.attr(23, 32), 0x70);
  // draw_scores leaves the status window current, so a caller that goes on writing in the box must
  // activate it again.
  EXPECT_EQ(st.wk.window_current(), st.s.frame.windows.status_window);

  // Removing the box brings back the covered high score and must not undo the scores written
  // meanwhile.
  st.wk.window_deactivate(popup);
  EXPECT_EQ(st.text(23, 0, 80),
            padded("   Ann    95                    High Score    0               Bob    10"));
}

TEST(StatusLine, OnePlayerScoresLeaveTheRightSideAlone) {
  Stage st;
  st.show_board();
  GameState& g = st.s.game;
  g.player_count = 1;
  g.player_name = {"", "Ann", ""};
  g.score_column = {0, 7, 63};
  // Player 2 gets a score of 77 although there is one player, so a wrongly drawn right side would
  // show up in the blank check.
  g.score = {0, 40, 77};
  draw_status_line(st.s.wk, st.s.frame, st.s.data.quizzes, st.s.game);
  draw_scores(st.s.wk, st.s.frame, st.s.game);
  EXPECT_EQ(st.text(23, 60, 20), std::string(20, ' '));
  EXPECT_EQ(st.text(23, 7, 5), "   40");
}

}  // namespace
