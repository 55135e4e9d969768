/*
 * Runs the end of a game on a prepared board and checks the result pop-up, the high score, the
 * clean-up of the screen and the cases in which no study sheet is offered. game_over builds the
 * common starting position, and each test then changes scores, keys or colours before calling
 * end_game. Keys are queued before the call, since the pop-up waits for one; the pop-up itself is
 * gone on return and is examined in the last recorded frame.
 */
#include "play/end_game.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/keys.h"
#include "play/board.h"
#include "play/play_fixture.h"

namespace {

using namespace play;

using play_test::Stage;

// A board at the end of a game: names on the status line, the cursor on
// block 6, player `current` to move next.
void game_over(Stage& st, int16_t players, int16_t score1, int16_t score2, int16_t current) {
  st.show_board();
  GameState& g = st.s.game;
  g.player_count = players;
  g.player_name = {"", "Ann", players == 2 ? "Bartholome" : ""};
  // Without a second name this gives column 63; with Bartholome it is 73.
  g.score_column = {0, 7, static_cast<int16_t>(g.player_name[2].size() + 63)};
  g.score = {0, score1, score2};
  g.current_player = current;
  g.cursor_block = 6;
  st.s.data.quizzes.chosen_quiz = 2;
  st.s.data.quizzes.quiz_titles[2] = "Rivers";
  draw_status_line(st.s.wk, st.s.frame, st.s.data.quizzes, st.s.game);
  BlockRecord& b = g.blocks[6];
  b.state = BlockState::kPlayer1;
  b.name1 = "Nile";
  // The block's own colour is stored in the record, while the drawing below shows the block as the
  // cursor. end_game has to put the stored look back.
  b.attribute = st.s.frame.colours.attr_block_player1;
  draw_block(st.s.wk, st.s.frame.colours, st.s.game, 6, st.s.frame.colours.attr_normal, true);
}

struct ResultCase {
  const char* what;
  int16_t players, score1, score2, high_before;
  const char* result;  // nullptr: no pop-up
  int16_t high_after;
};

// A pop-up needs at least one score other than zero. The high score changes only when a score
// beats it: 301 replaces 300, but 100 against 100 stays. With no points at all even -7 is kept,
// although 0 is greater.
const ResultCase kResultCases[] = {
    {"player 2 wins", 2, 40, 95, 0, "The Winner Is - Bartholome!", 95},
    {"player 1 wins, player 2 at nothing", 2, 35, 0, 20, "The Winner Is - Ann!", 35},
    {"a tie", 2, 100, 100, 100, "It's A Tie!", 100},
    {"one player", 1, 15, 0, 300, "Quiz Over!", 300},
    {"one player, a higher score", 1, 301, 0, 300, "Quiz Over!", 301},
    {"a negative high score from the catalogue", 1, 5, 0, -1, "Quiz Over!", 5},
    {"nobody scored", 2, 0, 0, 50, nullptr, 50},
    {"nobody scored, a negative high score stays", 1, 0, 0, -7, nullptr, -7},
};

TEST(EndGame, ResultLineAndHighScore) {
  for (bool colour : {true, false}) {
    for (const ResultCase& rc : kResultCases) {
      SCOPED_TRACE(std::string(rc.what) + (colour ? ", colour" : ", mono"));
      Stage st(colour);
      game_over(st, rc.players, rc.score1, rc.score2, 1);
      // Set after game_over has drawn the status line, so the high score on the screen is the same
      // here and in the twin below.
      st.s.data.quizzes.quiz_high_scores[2] = rc.high_before;
      const size_t frames_before = st.console.frames().size();
      // This key closes the pop-up. Where no pop-up is due it must still be in the queue
      // afterwards.
      st.console.add_key(console::kKeyEsc);
      end_game(st.s.wk, st.s.frame, st.s.data.quizzes, st.s.game);

      EXPECT_EQ(st.s.data.quizzes.quiz_high_scores[2], rc.high_after);
      if (rc.result == nullptr) {
        EXPECT_EQ(st.console.keys_left(), 1u);  // no key was waited for
        EXPECT_EQ(st.console.frames().size(), frames_before);
        continue;
      }
      EXPECT_EQ(st.console.keys_left(), 0u);
      EXPECT_EQ(st.s.game.result_text, rc.result);

      const console::CellGrid& shown = st.last_frame();
      const std::string text = rc.result;
      // The inside of the pop-up is 29 cells wide, columns 26 to 54, and the text is centred in
      // it. Quiz Over! has 10 characters and starts at 26 + 19 / 2 = 35.
      const int column = 26 + (29 - static_cast<int>(text.size())) / 2;
      EXPECT_EQ(Stage::text_of(shown, 11, column, static_cast<int>(text.size())), text);
      const uint8_t message = st.s.frame.colours.attr_message;
      // Bit 0x80 of an attribute makes the cell blink.
      EXPECT_EQ(shown.cells[11][column].attr, message | 0x80);
      EXPECT_EQ(shown.cells[11][column + static_cast<int>(text.size()) - 1].attr, message | 0x80);
      EXPECT_EQ(shown.cells[11][column - 1].attr, message);  // the blank area does not blink
      EXPECT_EQ(shown.cells[10][30].attr, message);
      // 0xDA and 0xD9 are the upper left and lower right corners of a single-line border, which
      // places the box at rows 9 to 13 and columns 25 to 55.
      EXPECT_EQ(shown.cells[9][25].ch, 0xDA);
      EXPECT_EQ(shown.cells[13][55].ch, 0xD9);
      EXPECT_EQ(shown.cells[9][25].attr, message);

      // Gone again: the screen is what the same end shows without a result.
      Stage twin(colour);
      game_over(twin, rc.players, rc.score1, rc.score2, 1);
      // The scores are cleared after the status line was drawn, so the twin shows the same numbers
      // but gets no pop-up and needs no key.
      twin.s.game.score = {0, 0, 0};
      end_game(twin.s.wk, twin.s.frame, twin.s.data.quizzes, twin.s.game);
      for (int r = 0; r < console::kRows; ++r) {
        for (int c = 0; c < console::kColumns; ++c) {
          ASSERT_EQ(st.cell(r, c), twin.cell(r, c)) << r << "," << c;
        }
      }
    }
  }
}

TEST(EndGame, RemovesTheCursorAndTheBlinkOfTheLastPlayer) {
  for (int16_t current : {int16_t{1}, int16_t{2}}) {
    Stage st;
    game_over(st, 2, 0, 0, current);
    // The player who took the last turn still blinks.
    const int last = current == 1 ? 2 : 1;
    // Row 1 of the status window is screen row 23. The name is written over itself with the blink
    // bit set, as it would stand after that player's turn.
    st.wk.window_activate(st.s.frame.windows.status_window);
    st.wk.window_set_attribute(
        static_cast<uint8_t>((last == 1 ? st.s.frame.colours.attr_player1 : st.s.frame.colours.attr_player2) |
                             0x80));
    st.wk.window_write(1, last == 1 ? 3 : 62, st.s.game.player_name[last]);

    end_game(st.s.wk, st.s.frame, st.s.data.quizzes, st.s.game);

    // Both names are checked in each round: the blink must go from one and the other must keep its
    // colour.
    EXPECT_EQ(st.attr(23, 3), st.s.frame.colours.attr_player1) << current;
    EXPECT_EQ(st.attr(23, 62), st.s.frame.colours.attr_player2) << current;
    EXPECT_EQ(st.text(23, 62, 10), "Bartholome");
    // Block 6 (rows 6 to 9, columns 23 to 39) in its own colour again.
    EXPECT_EQ(st.attr(6, 23), 0x50);
    // Nile starts at offset (17 - 4) / 2 = 6, which is column 29.
    EXPECT_EQ(st.attr(7, 29), 0x50);
    EXPECT_EQ(st.text(7, 23, 17), "      Nile       ");
  }
}

TEST(EndGame, EveryLaterResultBlinksOnlyItsText) {
  Stage st;
  game_over(st, 1, 10, 0, 1);
  st.console.add_key('a');
  end_game(st.s.wk, st.s.frame, st.s.data.quizzes, st.s.game);
  // The second end runs on the same Stage, so a blink attribute left over from the first would
  // show in the blank cells around the text. The score of 20 also beats the 10 just stored as high
  // score.
  st.s.game.score[1] = 20;
  st.console.add_key('b');
  end_game(st.s.wk, st.s.frame, st.s.data.quizzes, st.s.game);
  const console::CellGrid& shown = st.last_frame();
  EXPECT_EQ(Stage::text_of(shown, 11, 35, 10), "Quiz Over!");
  EXPECT_EQ(shown.cells[11][34].attr, 0x75);
  EXPECT_EQ(shown.cells[10][40].attr, 0x75);
  EXPECT_EQ(shown.cells[11][35].attr, 0xF5);
  EXPECT_EQ(st.s.data.quizzes.quiz_high_scores[2], 20);
}

TEST(OfferStudySheet, NothingWithoutRecordedMisses) {
  struct Case {
    int16_t on, added;
  };
  // The offer needs both the switch and at least one recorded miss; each of these cases lacks one
  // or both.
  for (Case c : {Case{0, 0}, Case{0, 3}, Case{1, 0}}) {
    Stage st;
    st.show_board();
    st.s.game.study_sheet_on = c.on;
    st.s.game.study_records_added = c.added;
    const console::CellGrid before = st.grid();
    // The waiting answer would be taken if the question were asked, so one key left over proves
    // that it was not.
    st.console.add_key('y');
    offer_study_sheet(st.s.session());
    EXPECT_EQ(st.console.keys_left(), 1u);
    EXPECT_TRUE(st.grid().cells == before.cells);
    EXPECT_TRUE(st.printer.bytes().empty());
  }
}

}  // namespace
