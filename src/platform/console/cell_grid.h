// What the screen shows: 25 rows of 80 cells, each a CP437 character byte
// and a PC text attribute byte, and the hardware cursor. A plain value; the
// window kit draws into it and a console shows it.
#pragma once

#include <array>
#include <cstdint>

namespace console {

constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t {
  kUnderline,   // two-line underline: field entry with insert mode off
  kHalfBlock,   // half-height block: insert mode on
};

struct CellGrid {
  std::array<std::array<Cell, kColumns>, kRows> cells{};
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_hidden = true;
  CursorShape cursor_shape = CursorShape::kUnderline;
};

}  // namespace console
