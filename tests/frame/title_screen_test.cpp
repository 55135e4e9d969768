// The title screen, its animation and the header drawn after it.
#include <gtest/gtest.h>

#include "harness/game_harness.h"
#include "platform/console/random.h"

namespace harness {
namespace {

const std::string kPublisher[3] = {
    "   Gridwit - a quiz game of sixteen blocks   ",
    "      written by the Gridwit developers      ",
    "           for one or two players            ",
};

const uint8_t kColourTitle[13] = {0x01, 0x02, 0x04, 0x03, 0x05, 0x0E, 0x0F,
                                  0x06, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
const uint8_t kMonoTitle[13] = {0x0F, 0x0F, 0x0F, 0x70, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x70, 0x0F};

DataDir& empty_catalogue(DataDir& dir) {
  dir.write_catalogue({});
  return dir;
}

// A key typed during start-up ends the title before any copy is drawn and
// goes no further: Esc here would otherwise leave the menu and leave the
// Enter unread.
TEST(TitleScreen, WaitingKeyEndsItAtOnceAndIsConsumed) {
  for (int key : {int(Esc), int(F1), int(Down), int('q')}) {
    SCOPED_TRACE(key);
    DataDir dir;
    GameRun run(empty_catalogue(dir), keys(key, Enter));
    const ScreenView title = run.frame(0);
    EXPECT_TRUE(title.blank(1, 12, 4, 67)) << title.dump();
    EXPECT_EQ(title.text(5, 17, 45), kPublisher[0]);
    EXPECT_EQ(run.console().now_ms(), 0);
    // The menu then starts with its bar on Quit, its only item.
    EXPECT_EQ(run.frame(1).attr(7, 30), 0x4F);
  }
}

TEST(TitleScreen, CopiesAreRecolouredInTurnUntilAKey) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    DataDir dir;
    RunOptions o;
    o.colour = colour;
    GameRun run(empty_catalogue(dir), keys(At{1000}, Esc, Enter), o);
    // One frame per copy drawn (each waits 50 ms), then the frame of the key.
    ASSERT_GE(run.frames().size(), 21u);
    console::Random random;
    // Through a pointer: indexing the conditional of the two arrays directly
    // miscompiles under g++ 12 with -O0 and UBSan.
    const uint8_t* title_colours = colour ? kColourTitle : kMonoTitle;
    for (int i = 0; i < 20; ++i) {
      const int row = 1 + (i / 4) % 3;
      const int column = 12 + 14 * (i % 4);
      const uint8_t expected = title_colours[random.next() % 13];
      const ScreenView f = run.frame(static_cast<size_t>(i));
      EXPECT_EQ(f.text(row, column, 14), "G R I D W I T ") << i;
      EXPECT_EQ(f.attr(row, column), expected) << i;
    }
    const ScreenView last = run.frame(19);
    EXPECT_TRUE(last.blank(4, 0, 4, 79));
    EXPECT_EQ(last.text(1, 12, 56), "G R I D W I T G R I D W I T G R I D W I T G R I D W I T ");
  }
}

TEST(TitleScreen, PublisherAndNoticeLinesInTheirPlacesAndColours) {
  struct Case {
    bool colour;
    uint8_t publisher, notice;
  };
  for (const Case c : {Case{true, 0x03, 0x02}, Case{false, 0x70, 0x07}}) {
    DataDir dir;
    RunOptions o;
    o.colour = c.colour;
    GameRun run(empty_catalogue(dir), keys(Esc, Enter), o);
    const ScreenView t = run.frame(0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.text(5 + i, 17, 45), kPublisher[i]);
      EXPECT_EQ(t.attr(5 + i, 17), c.publisher);
    }
    EXPECT_TRUE(t.blank(5, 0, 7, 16));
    for (int r = 13; r <= 18; ++r) {
      EXPECT_NE(t.ch(r, 13), ' ') << r;
      EXPECT_EQ(t.attr(r, 13), c.notice) << r;
      EXPECT_TRUE(t.blank(r, 0, r, 12));
    }
    // The notice says what the licence says: MIT, changes allowed, no warranty.
    std::string notice;
    for (int r = 13; r <= 18; ++r) notice += t.text(r, 13, 67) + "\n";
    for (const char* words : {"under the MIT licence", "change it", "no warranty"})
      EXPECT_NE(notice.find(words), std::string::npos) << words << " in\n" << notice;
    EXPECT_EQ(notice.find("unchanged"), std::string::npos) << notice;
    EXPECT_NE(t.row(20).find("GW.DOC"), std::string::npos);
    EXPECT_NE(t.ch(20, 23), ' ');
    EXPECT_EQ(t.attr(20, 23), c.publisher);
  }
}

// After the title only the header is on rows 0 to 3; the rest is the menu
// and its hint.
TEST(Header, TitleAndPublisherLinesInBothDisplays) {
  struct Case {
    bool colour;
    uint8_t title, lines;
  };
  for (const Case c : {Case{true, 0x05, 0x03}, Case{false, 0x70, 0x07}}) {
    SCOPED_TRACE(c.colour);
    DataDir dir;
    RunOptions o;
    o.colour = c.colour;
    GameRun run(empty_catalogue(dir), keys(Esc, Enter), o);
    const ScreenView h = run.frame(1);
    EXPECT_EQ(h.text(0, 31, 15), " G R I D W I T ");
    EXPECT_EQ(h.attr(0, 31), c.title);
    EXPECT_EQ(h.attr(0, 45), c.title);
    EXPECT_TRUE(h.blank(0, 0, 0, 30));
    EXPECT_TRUE(h.blank(0, 46, 0, 79));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(h.text(1 + i, 17, 45), kPublisher[i]);
      EXPECT_EQ(h.attr(1 + i, 17), c.lines);
    }
    EXPECT_TRUE(h.blank(4, 0, 5, 79));
    EXPECT_TRUE(h.blank(11, 0, 24, 79));
    // The hint in the publisher lines' attribute, two rows below the box.
    EXPECT_EQ(h.text(10, 30, 20), "\x19 \x18   \x11\xD9 To Select  ");
    EXPECT_EQ(h.attr(10, 30), c.lines);
  }
}

}  // namespace
}  // namespace harness
