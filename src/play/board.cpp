// The board frame of single lines, the sixteen block faces and the status
// line with names, scores and the quiz's high score.
#include "play/board.h"

#include <string>

#include "xbase/table_kit.h"
#include "quizdata/catalogue.h"

namespace play {
namespace {

// Line pieces: first, middle and last character (code page 437).
constexpr char kTopEdge[3] = {'\xDA', '\xC4', '\xBF'};
constexpr char kBottomEdge[3] = {'\xC0', '\xC4', '\xD9'};
constexpr char kSideEdge[3] = {'\xB3', '\xB3', '\xB3'};
// Each piece of an inner row ends on an inner column, so its last character is the crossing there;
// the last cell's piece ends on the right side of the frame instead.
constexpr char kInnerFirstCell[3] = {'\xC3', '\xC4', '\xC5'};
constexpr char kInnerMiddleCell[3] = {'\xC4', '\xC4', '\xC5'};
constexpr char kInnerLastCell[3] = {'\xC4', '\xC4', '\xB4'};
constexpr char kInnerTopCell[3] = {'\xC2', '\xB3', '\xB3'};
constexpr char kInnerVerticalMiddle[3] = {'\xB3', '\xB3', '\xB3'};
constexpr char kInnerBottomCell[3] = {'\xB3', '\xB3', '\xC1'};

// Frame geometry on the main window (screen coordinates).
constexpr int kFrameTop = 0;
constexpr int kFrameBottom = 20;
constexpr int kFrameLeft = 4;
constexpr int kFrameRight = 76;
// Lines five rows and eighteen columns apart leave cells of four rows by seventeen columns, which
// the block windows fill exactly. A change here must be matched in define_block_windows and
// kBlockWidth.
constexpr int kInnerRows[3] = {5, 10, 15};
constexpr int kInnerColumns[3] = {22, 40, 58};

constexpr int kBlockWidth = 17;

// Status line positions (status window rows 0 to 2).
constexpr int kNameRow = 1;
constexpr int kPlayer1NameColumn = 3;
constexpr int kPlayer2NameColumn = 62;
constexpr int kScoreWidth = 5;
constexpr int kHighScoreLabelColumn = 32;
// The ten characters of the label end at column 41, which leaves one blank before the number.
constexpr int kHighScoreColumn = 43;
constexpr int kHighScoreWidth = 4;

// With no valid quiz chosen the high score shows as 0, and the array is not read out of range.
int16_t chosen_high_score(const quizdata::QuizList& q) {
  const int quiz = q.chosen_quiz;
  if (quiz < 0 || quiz >= quizdata::kMaxQuizzes) return 0;
  return q.quiz_high_scores[static_cast<size_t>(quiz)];
}

}  // namespace

void define_block_windows(screen::WindowKit& wk, GameState& g) {
  // Block k sits in board row (k-1)/kBoardSide and column (k-1)%kBoardSide,
  // inside one cell of the board frame.
  for (int k = 1; k <= kBoardBlocks; ++k) {
    // Blocks count from 1, so entry 0 of the array gets no window.
    BlockRecord& b = g.blocks[k];
    // With four blocks to a side, block 7 has k-1 = 6, so row 1 and column 2: its window starts at
    // 1 + 5 = 6 and 5 + 36 = 41, just inside the lines at row 5 and column 40.
    b.top_row = static_cast<int16_t>(1 + 5 * ((k - 1) / kBoardSide));
    b.left_column = static_cast<int16_t>(5 + 18 * ((k - 1) % kBoardSide));
    b.window = wk.window_define(b.top_row, b.left_column, b.top_row + 3, b.left_column + 16);
    // This call and the next name no window: they apply to the one just defined, so they must
    // follow window_define directly.
    wk.window_keep_contents();
    wk.window_set_attribute(static_cast<uint8_t>(b.attribute));
  }
}

// Both ends are included. A range that runs backwards draws nothing, and a line of one cell gets
// the first piece alone.
void draw_horizontal_line(screen::WindowKit& wk, int row, int from, int to, const char pieces[3]) {
  if (to < from) return;
  std::string line(static_cast<size_t>(to - from + 1), pieces[1]);
  line.front() = pieces[0];
  if (to > from) line.back() = pieces[2];
  wk.window_write(row, from, line);
}

void draw_vertical_line(screen::WindowKit& wk, int column, int from, int to, const char pieces[3]) {
  for (int row = from; row <= to; ++row) {
    // The first piece is tested before the last, so a line of one cell shows the first, as in
    // draw_horizontal_line.
    const char piece = row == from ? pieces[0] : row == to ? pieces[2] : pieces[1];
    wk.window_write(row, column, std::string(1, piece));
  }
}

// The order matters, because later lines overwrite earlier ones: the outer edges come first, then
// the inner rows put their joints on the two sides, and the inner columns put theirs on the top
// and bottom edges.
void draw_board_frame(screen::WindowKit& wk) {
  draw_horizontal_line(wk, kFrameTop, kFrameLeft, kFrameRight, kTopEdge);
  draw_horizontal_line(wk, kFrameBottom, kFrameLeft, kFrameRight, kBottomEdge);
  draw_vertical_line(wk, kFrameLeft, kFrameTop + 1, kFrameBottom - 1, kSideEdge);
  draw_vertical_line(wk, kFrameRight, kFrameTop + 1, kFrameBottom - 1, kSideEdge);
  for (int row : kInnerRows) {
    draw_horizontal_line(wk, row, kFrameLeft, kInnerColumns[0], kInnerFirstCell);
    // Starts one past the inner column, so that the crossing written by the piece before it stays.
    draw_horizontal_line(wk, row, kInnerColumns[0] + 1, kInnerColumns[1], kInnerMiddleCell);
    draw_horizontal_line(wk, row, kInnerColumns[1] + 1, kInnerColumns[2], kInnerMiddleCell);
    draw_horizontal_line(wk, row, kInnerColumns[2] + 1, kFrameRight, kInnerLastCell);
  }
  for (int column : kInnerColumns) {
    // The column pieces leave out rows 5, 10 and 15, where the crossings already stand. The first
    // piece starts on the top edge itself and the last one ends on the bottom edge, replacing a
    // plain edge character with a joint.
    draw_vertical_line(wk, column, kFrameTop, kInnerRows[0] - 1, kInnerTopCell);
    draw_vertical_line(wk, column, kInnerRows[0] + 1, kInnerRows[1] - 1, kInnerVerticalMiddle);
    draw_vertical_line(wk, column, kInnerRows[1] + 1, kInnerRows[2] - 1, kInnerVerticalMiddle);
    draw_vertical_line(wk, column, kInnerRows[2] + 1, kFrameBottom, kInnerBottomCell);
  }
}

// Activating the window brings the block up, and clearing it after setting the attribute paints
// the whole face in attr. The names are written over that, so an open block can stop after the
// clear.
void draw_block(screen::WindowKit& wk, const frame::ColourScheme& c, const GameState& g, int block, uint8_t attr,
                bool as_cursor) {
  if (block < 1 || block > kBoardBlocks) return;
  const BlockRecord& b = g.blocks[static_cast<size_t>(block)];
  wk.window_activate(b.window);
  wk.window_set_attribute(attr);
  wk.window_clear(0);
  if (b.state == BlockState::kOpen) return;  // an open block is a plain rectangle

  // Under the cursor the names keep attr, so the face stays in one attribute. Otherwise a revealed
  // block has its own text attribute, and a display without colour marks the owner by the text;
  // with colour, attr alone does it.
  if (!as_cursor) {
    if (b.state == BlockState::kRevealed) {
      wk.window_set_attribute(c.attr_revealed_text);
    } else if (!c.colour_display) {
      wk.window_set_attribute(b.state == BlockState::kPlayer1 ? c.attr_player1 : c.attr_player2);
    }
  }
  // A name of 9 characters starts at column (17 - 9) / 2 = 4. The cast keeps the subtraction
  // signed; unsigned, a name longer than the block would wrap to a huge column.
  wk.window_write(1, (kBlockWidth - static_cast<int>(b.name1.size())) / 2, b.name1);
  wk.window_write(2, (kBlockWidth - static_cast<int>(b.name2.size())) / 2, b.name2);
}

void draw_status_line(screen::WindowKit& wk, const frame::FrameState& frame, const quizdata::QuizList& q,
                      const GameState& g) {
  const frame::ColourScheme& c = frame.colours;

  // Activated here, while draw_scores just selects the window, so a full redraw belongs where
  // nothing that must stay on top covers the status line.
  wk.window_activate(frame.windows.status_window);
  wk.window_set_attribute(c.attr_normal);
  wk.window_write_centred(0, quizdata::chosen_title(q));
  wk.window_write(kNameRow, kHighScoreLabelColumn, "High Score");
  wk.window_write_int(kNameRow, kHighScoreColumn, chosen_high_score(q), kHighScoreWidth);

  wk.window_set_attribute(c.attr_hint);
  wk.window_write_centred(2, "F1=Help");

  // Player 2's name and score are left out entirely in a game for one.
  if (g.player_count == 2) {
    wk.window_set_attribute(c.attr_player2);
    wk.window_write(kNameRow, kPlayer2NameColumn, g.player_name[2]);
    wk.window_write_int(kNameRow, g.score_column[2], g.score[2], kScoreWidth);
  }
  wk.window_set_attribute(c.attr_player1);
  wk.window_write(kNameRow, kPlayer1NameColumn, g.player_name[1]);
  wk.window_write_int(kNameRow, g.score_column[1], g.score[1], kScoreWidth);

  draw_scores(wk, frame, g);
}

// Rewrites the numbers alone and relies on draw_status_line having put the names there. Block play
// calls it after a wrong answer.
void draw_scores(screen::WindowKit& wk, const frame::FrameState& frame, const GameState& g) {
  const frame::ColourScheme& c = frame.colours;

  // Only selected, not raised: the scores change on the screen even while
  // a pop-up of block play lies over the board.
  wk.window_select(frame.windows.status_window);
  if (g.player_count == 2) {
    wk.window_set_attribute(c.attr_player2);
    wk.window_write_int(kNameRow, g.score_column[2], g.score[2], kScoreWidth);
  }
  wk.window_set_attribute(c.attr_player1);
  wk.window_write_int(kNameRow, g.score_column[1], g.score[1], kScoreWidth);
}

}  // namespace play
