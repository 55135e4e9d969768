/*
 * Checks how a PC attribute byte turns into a terminal cell style. The colour order is tested
 * first, then whole bytes on terminals with sixteen and eight colours, then bytes as a monochrome
 * adapter showed them. The expected styles stand in tables, and each row is traced by its byte so
 * that a failure names it.
 */
#include "platform/console/cell_style.h"

#include <gtest/gtest.h>

namespace console {
namespace {

CellStyle style(int fg, int bg, bool bold = false, bool blink = false) {
  CellStyle s;
  s.foreground = fg;
  s.background = bg;
  s.bold = bold;
  s.blink = blink;
  return s;
}

TEST(CellStyle, PcColoursAreNotAnsiColours) {
  // PC: black, blue, green, cyan, red, magenta, brown, light grey.
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // PC colours keep blue in bit 0 and red in bit 2, ANSI the other way round. So 1 becomes 4, 6
  // becomes 3, and 2 stays 2.
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(pc_to_ansi_colour(pc), ansi[pc]) << pc;
}

// Bits 0 to 3 are the foreground, 4 to 6 the background, 7 blink. In 0x1E background 1 becomes 4,
// and foreground 14 is bright 6, which gives 8 + 3 = 11; with eight colours it is 3 plus bold.
TEST(CellStyle, Colour) {
  struct Case {
    uint8_t attr;
    CellStyle sixteen;
    CellStyle eight;
  } cases[] = {
      {0x07, style(7, 0), style(7, 0)},
      {0x0F, style(15, 0), style(7, 0, true)},
      {0x4F, style(15, 1), style(7, 1, true)},       // the red bar
      {0x71, style(4, 7), style(4, 7)},              // blue on light grey
      {0x03, style(6, 0), style(6, 0)},              // cyan
      {0x06, style(3, 0), style(3, 0)},              // brown
      {0x1E, style(11, 4), style(3, 4, true)},       // yellow on blue
      {0x85, style(5, 0, false, true), style(5, 0, false, true)},  // blinking magenta
      {0xF0, style(0, 7, false, true), style(0, 7, false, true)},
      {0x08, style(8, 0), style(0, 0, true)},        // dark grey
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    EXPECT_EQ(colour_style(c.attr, true), c.sixteen);
    EXPECT_EQ(colour_style(c.attr, false), c.eight);
  }
}

// Bits do not simply add up here: 0x78 is reverse without bold, 0x88 is invisible rather than
// bold, and 0x71 underlines without reversing.
TEST(CellStyle, MonochromeEveryByteMeansWhatItDidOnAMonochromeAdapter) {
  struct Case {
    uint8_t attr;
    bool bold, underline, reverse, blink, invisible;
  } named[] = {
      {0x07, false, false, false, false, false}, {0x0F, true, false, false, false, false},
      {0x70, false, false, true, false, false},  {0x01, false, true, false, false, false},
      {0x00, false, false, false, false, true},  {0x87, false, false, false, true, false},
      {0xF0, false, false, true, true, false},   {0x09, true, true, false, false, false},
      {0x88, false, false, false, true, true},   {0x10, false, false, false, false, true},
      {0x78, false, false, true, false, false},  {0x1F, true, false, false, false, false},
      {0x71, false, true, false, false, false},  {0x8F, true, false, false, true, false},
  };
  for (const Case& c : named) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    const CellStyle s = mono_style(c.attr);
    EXPECT_EQ(s.bold, c.bold);
    EXPECT_EQ(s.underline, c.underline);
    EXPECT_EQ(s.reverse, c.reverse);
    EXPECT_EQ(s.blink, c.blink);
    EXPECT_EQ(s.invisible, c.invisible);
  }
}

}  // namespace
}  // namespace console
