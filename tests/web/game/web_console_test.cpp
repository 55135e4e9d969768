/*
 * Runs the web console against a scripted page on a virtual clock, so that delays, the idle limit
 * and hang-ups are checked to the millisecond without real waiting. A test queues messages with
 * their arrival times, calls the console, and then looks at what it sent, at the clock and at
 * whether the link was closed. The console waits through receive, which is what moves the clock.
 * Arrivals must be queued in time order, since just the front of the script is looked at.
 */
#include "web/game/web_console.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/console/keys.h"
#include "web/game/web_protocol.h"

namespace console {
namespace {

// A page on a virtual clock: messages arrive at given times; waiting moves
// the clock to the deadline or to the next arrival.
class ScriptedLink : public MessageLink {
 public:
  void arrive(std::string m, int64_t at_ms) { script_.push_back({std::move(m), at_ms}); }
  void key(int code, int64_t at_ms) {
    // The code goes low byte first: 0x3B00 becomes the bytes K, 0x00, 0x3B.
    arrive(std::string{'K', static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)}, at_ms);
  }
  void drop_at(int64_t at_ms) { drop_at_ = at_ms; }

  void send(std::string message) override { sent.push_back({std::move(message), now_}); }
  std::optional<std::string> receive(int64_t deadline_ms) override {
    ++waits;
    if (gone()) return std::nullopt;
    // The max lets a message already due through even when the deadline has passed, so a zero wait
    // still finds it. A message timed at or after the drop does not arrive.
    if (!script_.empty() && script_.front().at <= std::max(deadline_ms, now_) &&
        (drop_at_ < 0 || script_.front().at < drop_at_)) {
      now_ = std::max(now_, script_.front().at);
      std::string m = std::move(script_.front().bytes);
      script_.pop_front();
      return m;
    }
    // With nothing to deliver, the wait ends at the deadline or at the drop, whichever is earlier;
    // the max below keeps the clock from running backwards.
    const int64_t until = drop_at_ >= 0 ? std::min(deadline_ms, drop_at_) : deadline_ms;
    now_ = std::max(now_, until);
    return std::nullopt;
  }
  bool gone() const override { return closed || (drop_at_ >= 0 && now_ >= drop_at_); }
  void close() override { closed = true; }
  int64_t now_ms() const override { return now_; }
  uint64_t page_count() const override { return pages; }

  struct Sent {
    std::string bytes;
    int64_t at;
  };
  std::vector<Sent> sent;
  bool closed = false;
  int waits = 0;
  // Raising this number is how a test says that the page has connected again.
  uint64_t pages = 1;

 private:
  struct Arrival {
    std::string bytes;
    int64_t at;
  };
  std::deque<Arrival> script_;
  int64_t now_ = 0;
  // Negative means that the page stays.
  int64_t drop_at_ = -1;
};

std::string point_message(int row, int column) {
  return std::string{'C', static_cast<char>(row), static_cast<char>(column)};
}

class WebConsoleTest : public ::testing::Test {
 protected:
  // The console works on the fixture's link and grid, so a test changes the grid directly and the
  // console sees it at its next look.
  std::unique_ptr<Console> make(int64_t idle_ms = 60'000) {
    WebConsoleOptions o;
    o.idle_limit_ms = idle_ms;
    auto c = make_web_console(link, o);
    c->attach(&grid);
    return c;
  }
  size_t frames() const {
    size_t n = 0;
    for (const auto& s : link.sent) n += s.bytes[0] == 'F';
    return n;
  }
  ScriptedLink link;
  CellGrid grid;
};

TEST_F(WebConsoleTest, ReadKeyShowsTheScreenThenTakesKeysInOrder) {
  auto c = make();
  link.key(kKeyEnter, 10);
  link.key(kKeyF1, 20);
  EXPECT_EQ(c->read_key(), kKeyEnter);
  ASSERT_EQ(frames(), 1u);  // the whole screen before the first wait
  // Four bytes of head, then for each of 25 rows a run head of 3 and 80 cells of 2 bytes: 4 + 25 *
  // 163 = 4079.
  EXPECT_EQ(link.sent[0].bytes.size(), 4u + kRows * (3 + 2 * kColumns));
  EXPECT_EQ(c->read_key(), kKeyF1);
  EXPECT_EQ(frames(), 1u);  // nothing changed since
  grid.cells[0][0].ch = 'X';
  link.key('a', 30);
  EXPECT_EQ(c->read_key(), 'a');
  EXPECT_EQ(frames(), 2u);
  // After F come cursor row, column and shape, then one run: row 0, column 0, count 1, the letter
  // and its attribute 7. The length is given because the zero bytes would end a plain literal.
  EXPECT_EQ(link.sent.back().bytes, std::string("F\0\0\0\0\0\1X\x07", 9));
}

TEST_F(WebConsoleTest, KeysTypedDuringADelayWaitTheirTurn) {
  auto c = make();
  link.key('x', 100);
  link.key('y', 200);
  c->sleep_ms(500);
  EXPECT_EQ(link.now_ms(), 500);  // the whole delay, keys or not
  EXPECT_TRUE(c->key_waiting());
  EXPECT_TRUE(c->key_waiting());  // it stays waiting
  EXPECT_EQ(c->read_key(), 'x');
  EXPECT_EQ(c->read_key(), 'y');
  EXPECT_FALSE(c->key_waiting());
}

TEST_F(WebConsoleTest, APointComesInOrderWithTheKeysAndCountsAsPlay) {
  // With a limit of 1000, x at 100 alone would let the game end at 1100; the point at 900 moves
  // that to 1900, past the Enter.
  auto c = make(1000);
  link.key('x', 100);
  link.arrive(point_message(7, 30), 900);
  link.key(kKeyEnter, 1800);  // the point kept the idle limit away
  EXPECT_EQ(c->read_key(), 'x');
  EXPECT_EQ(c->read_key(), point_code(7, 30));
  EXPECT_EQ(c->read_key(), kKeyEnter);
  EXPECT_FALSE(c->hung_up());
}

TEST_F(WebConsoleTest, ToneIsSentAndWaitedForTheBellIsNot) {
  auto c = make();
  c->tone(440, 100);
  EXPECT_EQ(link.now_ms(), 100);
  ASSERT_FALSE(link.sent.empty());
  EXPECT_EQ(link.sent.back().bytes, encode_tone(440, 100));
  c->bell();
  EXPECT_EQ(link.now_ms(), 100);
  EXPECT_EQ(link.sent.back().bytes[0], 'T');
}

// The a before the bad message is still handed over, while the b after it is not, as the link is
// closed by then. The hang-up lasts: key_waiting stays true, so a loop polling it goes on to
// read_key and gets kKeyHangUp again.
TEST_F(WebConsoleTest, AMessageThePageNeverSendsIsAHangUp) {
  for (const std::string& bad : {std::string("S\x01", 2), std::string(), std::string("K\x41\x3B", 3),
                                std::string("C\x19\x00", 3), std::string("NN"), std::string("junk")}) {
    ScriptedLink fresh;
    WebConsoleOptions o;
    auto c = make_web_console(fresh, o);
    fresh.key('a', 5);
    fresh.arrive(bad, 10);
    fresh.key('b', 15);
    EXPECT_EQ(c->read_key(), 'a');
    EXPECT_EQ(c->read_key(), kKeyHangUp);
    EXPECT_TRUE(c->hung_up());
    EXPECT_TRUE(fresh.closed);
    EXPECT_TRUE(c->key_waiting());
    EXPECT_EQ(c->read_key(), kKeyHangUp);
  }
}

TEST_F(WebConsoleTest, AGonePageIsAHangUpAndDelaysEndAtOnce) {
  auto c = make();
  // The read moves the clock to 50, and the later delay of 10 seconds must leave it there.
  link.drop_at(50);
  EXPECT_EQ(c->read_key(), kKeyHangUp);
  EXPECT_TRUE(c->hung_up());
  c->sleep_ms(10'000);
  EXPECT_EQ(link.now_ms(), 50);
}

TEST_F(WebConsoleTest, NoKeyForTheIdleLimitIsAHangUp) {
  auto c = make(1000);
  link.key('a', 900);
  EXPECT_EQ(c->read_key(), 'a');      // a key starts the limit again
  EXPECT_EQ(c->read_key(), kKeyHangUp);
  // The key at 900 plus the limit of 1000.
  EXPECT_EQ(link.now_ms(), 1900);
  EXPECT_TRUE(link.closed);
}

TEST_F(WebConsoleTest, TheIdleLimitsEndTellsThePageWhy) {
  // The limit is set in milliseconds, but the reason sent after E speaks of minutes, with a
  // singular for 1.
  auto c = make(2 * 60'000);
  EXPECT_EQ(c->read_key(), kKeyHangUp);
  ASSERT_FALSE(link.sent.empty());
  EXPECT_EQ(link.sent.back().bytes, "EThe game ended after 2 minutes without a key.");
  EXPECT_EQ(idle_end_reason(1), "The game ended after 1 minute without a key.");
}

TEST_F(WebConsoleTest, APageThatCameBackGetsTheWholeScreen) {
  auto c = make();
  link.key('a', 100);
  EXPECT_EQ(c->read_key(), 'a');
  const size_t first = frames();
  c->present();
  EXPECT_EQ(frames(), first);  // nothing changed
  link.pages = 2;
  link.key('b', 200);
  EXPECT_EQ(c->read_key(), 'b');
  ASSERT_EQ(frames(), first + 1);
  // The whole screen, then how many keys the game has taken: the page sends
  // again what it sent after those.
  ASSERT_GE(link.sent.size(), 2u);
  EXPECT_EQ(link.sent[link.sent.size() - 2].bytes, encode_frame(nullptr, grid));
  // The count is 1 because the screen goes out before b is taken; just a has been read by then.
  EXPECT_EQ(link.sent.back().bytes, encode_taken(1));
}

TEST_F(WebConsoleTest, APingIsAnsweredWithTheKeysTakenAndIsNoPlay) {
  auto c = make(1000);
  link.key('x', 100);
  link.arrive(point_message(3, 4), 200);
  link.arrive("N", 900);
  link.arrive("N", 1500);  // no key for the idle limit, pings or not
  EXPECT_EQ(c->read_key(), 'x');
  EXPECT_EQ(c->read_key(), point_code(3, 4));
  EXPECT_EQ(c->read_key(), kKeyHangUp);
  // The point at 200 was the last play, so the limit ends at 1200. The ping at 900 is answered
  // with 2, for x and the point, and the one at 1500 comes too late for an answer.
  EXPECT_EQ(link.now_ms(), 1200);
  size_t answers = 0;
  for (const auto& sent : link.sent) {
    if (sent.bytes[0] == 'A') {
      EXPECT_EQ(sent.bytes, encode_taken(2));
      EXPECT_EQ(sent.at, 900);
      ++answers;
    }
  }
  EXPECT_EQ(answers, 1u);
}

TEST_F(WebConsoleTest, DrawingWithoutWaitingIsShownAtMostEvery30Ms) {
  auto c = make();
  c->present();
  const size_t first = frames();
  // The clock has not moved since present, so this change falls inside the 30 ms and must be held
  // back.
  grid.cells[1][1].ch = 'q';
  c->changed();  // the same moment: not yet
  EXPECT_EQ(frames(), first);
  c->sleep_ms(0);  // a zero delay shows the screen
  EXPECT_EQ(frames(), first + 1);
}

}  // namespace
}  // namespace console
