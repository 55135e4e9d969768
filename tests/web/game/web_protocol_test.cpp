/*
 * Pins down the bytes exchanged between the game and its page, in both directions. For frames,
 * apply_frame plays the page: it decodes what encode_frame made into a second grid, which must
 * then equal the game's. Tones, prints, ends and key counts are compared with exact bytes, and
 * messages from the page go through a table of accepted and refused forms.
 */
#include "web/game/web_protocol.h"

#include <gtest/gtest.h>

#include "platform/console/keys.h"

#include <vector>

namespace console {
namespace {

// The page's side of a frame: applies the runs to `grid`.
struct DecodedFrame {
  int cursor_row = 0, cursor_column = 0, cursor_shape = 0;
  int runs = 0;
};

// Reads four bytes of head, then runs until the message ends; each run is row, column, count and
// count pairs of character and attribute. Cells outside the runs keep what the grid held, so the
// caller passes the screen the page had before.
DecodedFrame apply_frame(const std::string& m, CellGrid& grid) {
  DecodedFrame d;
  EXPECT_GE(m.size(), 4u);
  EXPECT_EQ(m[0], 'F');
  // The cast keeps bytes above 127 from turning negative where char is signed.
  d.cursor_row = static_cast<uint8_t>(m[1]);
  d.cursor_column = static_cast<uint8_t>(m[2]);
  d.cursor_shape = static_cast<uint8_t>(m[3]);
  size_t i = 4;
  while (i < m.size()) {
    EXPECT_LE(i + 3, m.size());
    const int row = static_cast<uint8_t>(m[i]);
    const int col = static_cast<uint8_t>(m[i + 1]);
    const int count = static_cast<uint8_t>(m[i + 2]);
    i += 3;
    EXPECT_LT(row, kRows);
    EXPECT_GE(count, 1);
    EXPECT_LE(col + count, kColumns);
    for (int k = 0; k < count; ++k, i += 2) {
      grid.cells[row][col + k] = Cell{static_cast<uint8_t>(m[i]), static_cast<uint8_t>(m[i + 1])};
    }
    ++d.runs;
  }
  // A run whose count promised more or fewer cells than were sent would leave the index off the
  // end.
  EXPECT_EQ(i, m.size());
  return d;
}

// Cells side by side differ in both bytes, so a run put down at the wrong column shows. The
// largest character value is 24 * 7 + 79 = 247, which still fits a byte.
CellGrid patterned_grid() {
  CellGrid g;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) g.cells[r][c] = Cell{static_cast<uint8_t>(r * 7 + c), static_cast<uint8_t>(r + c)};
  }
  return g;
}

TEST(WebFrameTest, FirstFrameHoldsTheWholeScreenAndRebuildsIt) {
  const CellGrid g = patterned_grid();
  const std::string m = encode_frame(nullptr, g);
  EXPECT_EQ(m.size(), 4u + kRows * (3 + 2 * kColumns));
  CellGrid page;
  // No cell of the pattern has this pair of values, so a cell the frame left out would be noticed.
  for (auto& row : page.cells) row.fill(Cell{'?', 0x42});
  apply_frame(m, page);
  EXPECT_EQ(page.cells, g.cells);
}

TEST(WebFrameTest, LaterFramesCarryOnlyChangedCellsAndJoinAcrossSingleGaps) {
  CellGrid before = patterned_grid();
  CellGrid now = before;
  now.cells[3][10].ch = 'A';
  // Joined, columns 10 to 12 take 3 + 3 * 2 = 9 bytes; two separate runs would take 2 * (3 + 2) =
  // 10.
  now.cells[3][12].ch = 'B';   // one unchanged cell between: one run
  now.cells[3][20].attr = 0x9F;  // far away: a run of its own
  now.cells[24][79].ch = 'Z';  // the last cell
  CellGrid page = before;
  const DecodedFrame d = apply_frame(encode_frame(&before, now), page);
  EXPECT_EQ(d.runs, 3);
  EXPECT_EQ(page.cells, now.cells);
}

TEST(WebFrameTest, NothingChangedIsNoFrameButACursorMoveIsOne) {
  CellGrid g = patterned_grid();
  g.cursor_hidden = true;
  // An empty string stands for nothing to send. The cursor move below gives a frame with the four
  // bytes of head and no runs.
  EXPECT_TRUE(encode_frame(&g, g).empty());

  CellGrid moved = g;
  moved.cursor_hidden = false;
  moved.cursor_row = 5;
  moved.cursor_column = 40;
  moved.cursor_shape = CursorShape::kHalfBlock;
  CellGrid page = g;
  const DecodedFrame d = apply_frame(encode_frame(&g, moved), page);
  EXPECT_EQ(d.runs, 0);
  EXPECT_EQ(d.cursor_row, 5);
  EXPECT_EQ(d.cursor_column, 40);
  EXPECT_EQ(d.cursor_shape, 2);
}

TEST(WebFrameTest, CursorShapes) {
  CellGrid g;
  g.cursor_hidden = true;
  EXPECT_EQ(cursor_shape_code(g), 0);
  g.cursor_hidden = false;
  g.cursor_shape = CursorShape::kUnderline;
  EXPECT_EQ(cursor_shape_code(g), 1);
  g.cursor_shape = CursorShape::kHalfBlock;
  EXPECT_EQ(cursor_shape_code(g), 2);
  // The cursor is not hidden here and its shape is still the half block; the row alone brings the
  // code to 0.
  g.cursor_row = -1;  // off the screen shows no cursor
  EXPECT_EQ(cursor_shape_code(g), 0);
}

TEST(WebMessagesTest, ToneAndPrintAndEnd) {
  // Numbers go low byte first in two bytes each: 440 is 0x01B8, sent as B8 01.
  EXPECT_EQ(encode_tone(440, 100), std::string("T\xB8\x01\x64\x00", 5));
  // Values out of range are held to 0 and 65535, not wrapped: 70000 becomes FF FF and -5 becomes
  // 00 00.
  EXPECT_EQ(encode_tone(70000, -5), std::string("T\xFF\xFF\x00\x00", 5));
  EXPECT_EQ(encode_print(std::string("A\n\f\xDB", 4)), std::string("PA\n\f\xDB", 5));
  EXPECT_EQ(encode_end(), "E");
  EXPECT_EQ(encode_taken(0), std::string("A\0\0\0\0", 5));
  // Key counts take four bytes, again low byte first.
  EXPECT_EQ(encode_taken(0x01020304), std::string("A\x04\x03\x02\x01", 5));
}

TEST(PageMessageTest, OnlyTheStartKeysInTheGamesCodesPointsOnTheScreenAndPingsAreTaken) {
  using K = PageMessage::Kind;
  struct Case {
    std::string bytes;
    K kind;
    int key;
    bool colour;
  };
  // Strings with a zero byte carry their length, as a plain literal would stop there. A key code
  // fills one of its two bytes and leaves the other 0; both set or both 0 is bad.
  const std::vector<Case> cases = {
      {std::string("S\x01", 2), K::kStart, 0, true},
      {std::string("S\x00", 2), K::kStart, 0, false},
      {std::string("S\x02", 2), K::kBad, 0, true},
      {std::string("S\x01\x01", 3), K::kBad, 0, true},
      {std::string("K\x0D\x00", 3), K::kKey, 13, true},
      {std::string("K\x1B\x00", 3), K::kKey, 27, true},
      {std::string("K\x00\x3B", 3), K::kKey, 0x3B00, true},   // F1
      {std::string("K\x00\x51", 3), K::kKey, 0x5100, true},   // PgDn
      {std::string("K\xE9\x00", 3), K::kKey, 0xE9, true},     // a CP437 letter
      {std::string("K\x00\x00", 3), K::kBad, 0, true},         // no key
      {std::string("K\x41\x3B", 3), K::kBad, 0, true},         // neither kind of code
      {std::string("K\x41", 2), K::kBad, 0, true},
      {std::string("K\x41\x00\x00", 4), K::kBad, 0, true},
      // A click or tap: row and column of a cell, read as a point.
      {std::string("C\x00\x00", 3), K::kKey, point_code(0, 0), true},
      {std::string("C\x07\x17", 3), K::kKey, point_code(7, 23), true},
      {std::string("C\x18\x4F", 3), K::kKey, point_code(24, 79), true},
      {std::string("C\x19\x00", 3), K::kBad, 0, true},        // row 25
      {std::string("C\x00\x50", 3), K::kBad, 0, true},        // column 80
      {std::string("C\x01", 2), K::kBad, 0, true},
      {std::string("C\x01\x01\x01", 4), K::kBad, 0, true},
      // A ping: one byte.
      {"N", K::kPing, 0, true},
      {"NN", K::kBad, 0, true},
      {std::string("N\x00", 2), K::kBad, 0, true},
      {"", K::kBad, 0, true},
      {"hello", K::kBad, 0, true},
  };
  for (const Case& c : cases) {
    const PageMessage m = parse_page_message(c.bytes);
    EXPECT_EQ(m.kind, c.kind) << testing::PrintToString(c.bytes);
    // The key and colour columns are fillers in rows of another kind, so each is compared just
    // where it means something.
    if (c.kind == K::kKey) {
      EXPECT_EQ(m.key, c.key);
    }
    if (c.kind == K::kStart) {
      EXPECT_EQ(m.colour, c.colour);
    }
  }
}

}  // namespace
}  // namespace console
