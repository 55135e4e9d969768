/*
 * Checks the conversion between code page 437 bytes and Unicode: glyph lookup, the round trip
 * through UTF-8, and the offset reported when text cannot be converted.
 */
#include "platform/text/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, GlyphsOfBytesTheGameDraws) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '}, {0x10, U'►'}, {0x11, U'◄'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x41, U'A'},
      {0x7F, U'⌂'}, {0x81, U'ü'}, {0xB3, U'│'}, {0xC4, U'─'}, {0xC9, U'╔'}, {0xD9, U'┘'},
      {0xE1, U'ß'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(text::cp437_glyph(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  // Starts at 1 because byte 0 is drawn as a space, the glyph of 0x20 too, and so could not come
  // back as itself.
  for (int b = 1; b < 256; ++b) {
    std::string utf8 = text::cp437_to_utf8(std::string(1, static_cast<char>(b)));
    std::string back;
    size_t bad = 0;
    ASSERT_TRUE(text::utf8_to_cp437(utf8, back, bad)) << b;
    EXPECT_EQ(back, std::string(1, static_cast<char>(b))) << b;
  }
}

TEST(Cp437, RejectsWhatCodePage437Lacks) {
  struct Case {
    std::string input;
    size_t bad_offset;
  } cases[] = {
      {"ab\xE2\x82\xAC", 2},  // euro sign
      {"x\xC3", 1},           // truncated
      {"\xC0\x80", 0},        // overlong NUL
      {"ok\xED\xA0\x80", 2},  // surrogate
  };
  for (const auto& c : cases) {
    std::string out;
    // No case expects 99, so an offset left unset fails.
    size_t bad = 99;
    EXPECT_FALSE(text::utf8_to_cp437(c.input, out, bad)) << c.input;
    EXPECT_EQ(bad, c.bad_offset) << c.input;
  }
}

}  // namespace
