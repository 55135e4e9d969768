/*
 * Fills, saves and restores rectangles of the cell grid, clipping each access to the screen.
 * copy_out and copy_in walk a rectangle in the same row-by-row order, which is what lets a plain
 * running index tie a saved cell to its place.
 */
#include "platform/screen/cell_ops.h"

#include <algorithm>

namespace screen {

using console::Cell;
using console::CellGrid;

namespace {

bool on_screen(int row, int column) {
  return row >= 0 && row < console::kRows && column >= 0 && column < console::kColumns;
}

}  // namespace

void put_cell(CellGrid& grid, int row, int column, Cell cell) {
  if (on_screen(row, column)) grid.cells[row][column] = cell;
}

void fill_rect(CellGrid& grid, const Rect& rect, Cell cell) {
  const int top = std::max(rect.top, 0);
  const int bottom = std::min(rect.bottom, console::kRows - 1);
  const int left = std::max(rect.left, 0);
  const int right = std::min(rect.right, console::kColumns - 1);
  // Rows need no such test, as the loop below makes no pass when top > bottom.
  if (left > right) return;
  for (int r = top; r <= bottom; ++r) std::fill(&grid.cells[r][left], &grid.cells[r][right] + 1, cell);
}

Snapshot copy_out(const CellGrid& grid, const Rect& rect) {
  Snapshot s;
  s.rect = rect;
  if (rect.empty()) return s;
  s.cells.resize(static_cast<size_t>(rect.height()) * rect.width());
  size_t i = 0;
  for (int r = rect.top; r <= rect.bottom; ++r) {
    for (int c = rect.left; c <= rect.right; ++c, ++i) {
      // The index advances for cells off the screen too: columns 78 to 81 take four slots, and the
      // last two keep their default.
      if (on_screen(r, c)) s.cells[i] = grid.cells[r][c];
    }
  }
  return s;
}

void copy_in(CellGrid& grid, const Snapshot& snapshot) {
  if (!snapshot.taken()) return;
  size_t i = 0;
  const Rect& rect = snapshot.rect;
  for (int r = rect.top; r <= rect.bottom; ++r) {
    for (int c = rect.left; c <= rect.right; ++c, ++i) put_cell(grid, r, c, snapshot.cells[i]);
  }
}

}  // namespace screen
