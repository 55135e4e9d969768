// The board frame, the blocks and the status line.
#pragma once

#include "state/program_state.h"

// The sixteen block windows, each inside its cell of the board frame.
void define_block_windows(screen::WindowKit& wk, GameState& g);
void draw_board_frame(ProgramState& s);
void draw_horizontal_line(ProgramState& s, int row, int from, int to, const char pieces[3]);
void draw_vertical_line(ProgramState& s, int column, int from, int to, const char pieces[3]);
void draw_block(ProgramState& s, int block, uint8_t attr, bool as_cursor);
void draw_status_line(ProgramState& s);
void draw_scores(ProgramState& s);
// True for a screen cell of the status line's "F1=Help".
bool on_help_hint(int row, int column);
