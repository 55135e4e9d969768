/*
 * Pins down the scripted console that tests type on and look at. Keys are queued with times on a
 * simulated clock, which sleeping, tones and waiting reads move on, so nothing here depends on
 * real time. Once the script runs out or the hang-up time comes, reads return the hang-up key and
 * the clock stands still.
 */
#include "platform/console/headless_console.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(HeadlessConsole, KeysArriveAtTheirTimes) {
  HeadlessConsole con;
  con.add_key('a');
  con.add_key('b', 200);
  EXPECT_TRUE(con.key_waiting());
  EXPECT_EQ(con.read_key(), 'a');
  // A polling loop sees nothing until the clock reaches the next key.
  EXPECT_FALSE(con.key_waiting());
  con.sleep_ms(150);
  EXPECT_FALSE(con.key_waiting());
  // 150 + 50 reaches 200 exactly, and a key is due at its own time, not after it.
  con.sleep_ms(50);
  EXPECT_TRUE(con.key_waiting());
  EXPECT_TRUE(con.key_waiting());  // the key stays waiting
  EXPECT_EQ(con.now_ms(), 200);
  EXPECT_EQ(con.read_key(), 'b');
  EXPECT_EQ(con.keys_left(), 0u);
  EXPECT_FALSE(con.script_ran_out());
}

// Both characters carry the time 1000, so the first read moves the clock there and the second
// finds its key already due.
TEST(HeadlessConsole, ReadingWaitsForAFutureKey) {
  HeadlessConsole con;
  con.add_text("hi", 1000);
  EXPECT_EQ(con.read_key(), 'h');
  EXPECT_EQ(con.now_ms(), 1000);
  EXPECT_EQ(con.read_key(), 'i');
  EXPECT_EQ(con.now_ms(), 1000);
}

// As a signed char, 0x82 would arrive as -126 instead of 130.
TEST(HeadlessConsole, TextIsTypedAsUnsignedBytes) {
  HeadlessConsole con;
  con.add_text("\x82Z");
  EXPECT_EQ(con.read_key(), 0x82);
  EXPECT_EQ(con.read_key(), 'Z');
}

// Either way of asking past the end triggers the hang-up. key_waiting then answers true, so that a
// polling loop goes on to read the hang-up key instead of spinning.
TEST(HeadlessConsole, RunningOutHangsUpOnceInsteadOfWaiting) {
  for (bool by_polling : {false, true}) {
    SCOPED_TRACE(by_polling ? "key_waiting" : "read_key");
    HeadlessConsole con;
    int calls = 0;
    con.on_script_exhausted([&] { ++calls; });
    if (by_polling) {
      EXPECT_TRUE(con.key_waiting());
    } else {
      EXPECT_EQ(con.read_key(), kKeyHangUp);
    }
    EXPECT_TRUE(con.script_ran_out());
    EXPECT_TRUE(con.hung_up());
    EXPECT_EQ(con.read_key(), kKeyHangUp);
    EXPECT_TRUE(con.key_waiting());
    con.sleep_ms(5000);
    EXPECT_EQ(con.now_ms(), 0);
    EXPECT_EQ(calls, 1);
  }
}

TEST(HeadlessConsole, DefaultHandlerOnlyRecords) {
  HeadlessConsole con;
  EXPECT_EQ(con.read_key(), kKeyHangUp);
  EXPECT_TRUE(con.script_ran_out());
}

TEST(HeadlessConsole, HangUpAtATime) {
  HeadlessConsole con;
  con.add_key('x', 5000);
  con.hang_up_at(300);
  EXPECT_FALSE(con.hung_up());
  con.sleep_ms(100);
  EXPECT_FALSE(con.hung_up());
  // Waiting for the key is cut short by the hang-up.
  EXPECT_EQ(con.read_key(), kKeyHangUp);
  EXPECT_EQ(con.now_ms(), 300);
  EXPECT_TRUE(con.hung_up());
  EXPECT_TRUE(con.key_waiting());
  // The 'x' due at 5000 is still queued, so this hang-up came from the clock and not from an empty
  // script.
  EXPECT_FALSE(con.script_ran_out());
  con.sleep_ms(100);
  EXPECT_EQ(con.now_ms(), 300);
}

TEST(HeadlessConsole, FramesToneBellAndClock) {
  HeadlessConsole con;
  CellGrid grid;
  con.attach(&grid);
  con.set_start_seconds(3600);
  grid.cells[0][0].ch = 'A';
  con.add_key(13, 0);
  EXPECT_EQ(con.read_key(), 13);  // presents before waiting
  grid.cells[0][0].ch = 'B';
  con.tone(100, 100);  // the bell rings and the tone's length is waited for
  con.bell();
  con.sleep_ms(1900);
  ASSERT_EQ(con.frames().size(), 3u);
  EXPECT_EQ(con.frames()[0].cells[0][0].ch, 'A');
  EXPECT_EQ(con.frames()[1].cells[0][0].ch, 'B');
  ASSERT_EQ(con.tones().size(), 1u);
  EXPECT_EQ(con.tones()[0].hz, 100);
  EXPECT_EQ(con.tones()[0].ms, 100);
  EXPECT_EQ(con.tones()[0].at_ms, 0);
  EXPECT_EQ(con.bells(), 1);
  EXPECT_EQ(con.now_ms(), 2000);
  // The tone's 100 ms and the sleep's 1900 make 2000, two seconds after the start at 3600.
  EXPECT_EQ(con.time_of_day_seconds(), 3602);
  EXPECT_EQ(&con.screen(), &grid);
  con.attach(nullptr);
  EXPECT_EQ(con.screen().cells[0][0].ch, ' ');
}

}  // namespace
}  // namespace console
