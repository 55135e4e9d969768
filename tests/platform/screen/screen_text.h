// Reading the cell grid back in tests.
#pragma once

#include <string>

#include "platform/console/cell_grid.h"

namespace screen_test {

inline std::string text(const console::CellGrid& g, int row, int column, int length) {
  std::string s;
  for (int c = column; c < column + length; ++c) s += static_cast<char>(g.cells[row][c].ch);
  return s;
}

inline uint8_t attr(const console::CellGrid& g, int row, int column) {
  return g.cells[row][column].attr;
}

// True when every cell of the rectangle holds `ch` in `attr`.
inline bool filled(const console::CellGrid& g, int top, int left, int bottom, int right,
                   uint8_t ch, uint8_t attr) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (g.cells[r][c].ch != ch || g.cells[r][c].attr != attr) return false;
    }
  }
  return true;
}

inline bool same_cells(const console::CellGrid& a, const console::CellGrid& b) {
  return a.cells == b.cells;
}

}  // namespace screen_test
