// The board frame, the blocks and the status line.
#pragma once

#include <cstdint>

#include "frame/frame_state.h"
#include "play/game_state.h"
#include "quizdata/quiz_state.h"

namespace play {

// The sixteen block windows, each inside its cell of the board frame.
void define_block_windows(screen::WindowKit& wk, GameState& g);
void draw_board_frame(screen::WindowKit& wk);
void draw_horizontal_line(screen::WindowKit& wk, int row, int from, int to, const char pieces[3]);
void draw_vertical_line(screen::WindowKit& wk, int column, int from, int to, const char pieces[3]);
void draw_block(screen::WindowKit& wk, const frame::ColourScheme& c, const GameState& g, int block, uint8_t attr,
                bool as_cursor);
// The quiz's title and high score, the names and the scores.
void draw_status_line(screen::WindowKit& wk, const frame::FrameState& frame, const quizdata::QuizList& q,
                      const GameState& g);
void draw_scores(screen::WindowKit& wk, const frame::FrameState& frame, const GameState& g);

}  // namespace play
