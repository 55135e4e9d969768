// Clipped access to the cell grid. Every cell the screen kit draws goes
// through put_cell, so nothing lands outside the 25 x 80 screen.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/console/cell_grid.h"

namespace screen {

// A rectangle of screen cells, edges included. It may reach past the screen
// or be empty (bottom < top or right < left); the operations clip it.
struct Rect {
  int top = 0;
  int left = 0;
  int bottom = -1;
  int right = -1;
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
  bool empty() const { return height() <= 0 || width() <= 0; }
  bool operator==(const Rect&) const = default;
};

// The cells of a rectangle as they were at one moment, row by row; cells off
// the screen are kept as blanks and never put back.
struct Snapshot {
  Rect rect;
  std::vector<console::Cell> cells;
  bool taken() const { return !cells.empty(); }
};

void put_cell(console::CellGrid& grid, int row, int column, console::Cell cell);
void fill_rect(console::CellGrid& grid, const Rect& rect, console::Cell cell);
Snapshot copy_out(const console::CellGrid& grid, const Rect& rect);
void copy_in(console::CellGrid& grid, const Snapshot& snapshot);

}  // namespace screen
