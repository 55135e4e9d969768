#include "platform/console/cell_style.h"

namespace console {

int pc_to_ansi_colour(int pc) {
  // PC: black, blue, green, cyan, red, magenta, brown, light grey.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7];
}

CellStyle colour_style(uint8_t attr, bool sixteen_colours) {
  CellStyle s;
  const bool bright = (attr & 0x08) != 0;
  s.foreground = pc_to_ansi_colour(attr & 7);
  if (bright) {
    if (sixteen_colours) {
      s.foreground += 8;
    } else {
      s.bold = true;
    }
  }
  s.background = pc_to_ansi_colour((attr >> 4) & 7);
  s.blink = (attr & 0x80) != 0;
  return s;
}

CellStyle mono_style(uint8_t attr) {
  CellStyle s;
  const int fg = attr & 7;
  const int bg = (attr >> 4) & 7;
  s.blink = (attr & 0x80) != 0;
  if (fg == 0) {
    // Black on light grey is reverse video; black on anything else shows nothing.
    if (bg == 7) {
      s.reverse = true;
    } else {
      s.invisible = true;
    }
    return s;
  }
  s.bold = (attr & 0x08) != 0;
  s.underline = fg == 1;  // the monochrome adapter underlines "blue"
  return s;
}

}  // namespace console
