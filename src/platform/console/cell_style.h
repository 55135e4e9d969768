// How a PC text attribute byte looks on a terminal: on a colour display
// (PC colour numbers are not ANSI's) and on a monochrome one, where the
// byte means what it meant on a monochrome adapter.
#pragma once

#include <cstdint>

namespace console {

struct CellStyle {
  int foreground = 7;  // ANSI colour number: 0-7, or 8-15 when bright colours are used
  int background = 0;  // ANSI colour number 0-7
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blink = false;
  bool invisible = false;  // the character is not shown
  bool operator==(const CellStyle&) const = default;
};

// PC colour number (0-7) to ANSI colour number.
int pc_to_ansi_colour(int pc);

// Bits 0-3 foreground, 4-6 background, 7 blink. With `sixteen_colours`
// the bright foregrounds 8-15 are colours of their own, else they are bold.
CellStyle colour_style(uint8_t attr, bool sixteen_colours);
CellStyle mono_style(uint8_t attr);

}  // namespace console
