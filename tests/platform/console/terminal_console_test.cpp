// The terminal console on a pseudo-terminal: what it writes for a frame,
// what it makes of typed bytes, hang-ups and resizes.
#include "platform/console/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/console/cell_grid.h"
#include "platform/console/keys.h"

namespace console {
namespace {

// Holds both ends of a pseudo-terminal: the console under test uses the slave as its terminal,
// while the test types and reads at the master. A failed step in the constructor leaves slave_ at
// -1, so ok() has to be checked before use.
class Pty {
 public:
  Pty(int rows = 25, int columns = 80) {
    // O_NOCTTY keeps this from becoming the test process's controlling terminal, so closing the
    // master later does not send the process a SIGHUP.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    resize(rows, columns);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    close_master();
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  // The kernel signals a new size only to the terminal's foreground process group, which the test
  // process is not in, so tests raise SIGWINCH themselves after this call.
  void resize(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void type(const std::string& bytes) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    ASSERT_EQ(n, static_cast<ssize_t>(bytes.size()));
  }
  // Everything the console wrote until it has been quiet for a moment.
  std::string output() {
    std::string out;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    // The 50 ms start afresh after each read. What is returned has been drained, so a second call
    // gives only newer output.
    while (poll(&p, 1, 50) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Bytes typed that the console has not read yet.
  int unread_input() const {
    int n = 0;
    // A failed query gives -1, which a caller waiting for 0 cannot take for an empty queue.
    return ioctl(slave_, FIONREAD, &n) == 0 ? n : -1;
  }
  void close_master() {
    if (master_ >= 0) close(master_);
    // Keeps the destructor from closing the same descriptor number again after a test has closed
    // the master itself.
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Asks `done` until it holds, for at most ten seconds.
bool wait_for(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class TerminalConsoleTest : public ::testing::Test {
 protected:
  // The console refuses a locale without UTF-8 and turns monochrome when NO_COLOR is set, so both
  // are fixed here whatever the outer environment holds. A failed assertion in SetUp skips the
  // test body.
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("NO_COLOR");
  }
  std::unique_ptr<Console> start(const std::string& term = "xterm-256color",
                                 bool imitate_blink = false) {
    TerminalOptions o;
    o.imitate_blink = imitate_blink;
    o.in_fd = o.out_fd = pty.slave();
    o.term = term;
    o.escape_delay_ms = 20;
    std::string error;
    auto c = make_terminal_console(error, o);
    EXPECT_NE(c, nullptr) << error;
    return c;
  }

  Pty pty;
  CellGrid grid;
};

TEST_F(TerminalConsoleTest, DrawsGlyphsAndThenOnlyWhatChanged) {
  auto con = start();
  ASSERT_TRUE(con);
  EXPECT_TRUE(con->colour());
  grid.cells[0][0] = {0xC9, 0x1F};
  grid.cells[0][1] = {0x10, 0x1F};
  grid.cells[0][2] = {0x18, 0x1F};
  grid.cells[24][79] = {0xDB, 0x4F};
  con->attach(&grid);
  con->present();
  const std::string first = pty.output();
  for (const char* glyph : {"╔", "►", "↑", "█"}) {
    EXPECT_NE(first.find(glyph), std::string::npos) << glyph;
  }
  con->present();
  EXPECT_EQ(pty.output().size(), 0u);  // nothing changed, nothing sent

  // One title copy recoloured: 14 cells in one new colour.
  const std::string title = "G R I D W I T ";
  for (int i = 0; i < 14; ++i) grid.cells[1][12 + i] = {static_cast<uint8_t>(title[i]), 0x0C};
  con->present();
  const std::string frame = pty.output();
  EXPECT_NE(frame.find("G R I D W I T"), std::string::npos);
  // The 14 characters leave at most 45 bytes for moving the cursor and setting the colour, so
  // redrawing all 2000 cells could not pass.
  EXPECT_LT(frame.size(), 60u) << frame;
}

TEST_F(TerminalConsoleTest, ChangedPresentsAtMostEveryThirtyMilliseconds) {
  auto con = start();
  ASSERT_TRUE(con);
  con->attach(&grid);
  // Taken before present, so it is no later than the console's own frame time; a change held back
  // for 30 ms from that frame also meets the check at the end.
  const auto framed = std::chrono::steady_clock::now();
  con->present();
  grid.cells[5][5].ch = 'x';
  con->changed();
  // Just after a frame nothing is sent; a busy machine may have let the
  // interval pass already, and then the change may go out.
  if (std::chrono::steady_clock::now() - framed < std::chrono::milliseconds(25)) {
    EXPECT_EQ(pty.output().find('x'), std::string::npos);
  }
  std::string sent;
  ASSERT_TRUE(wait_for([&] {
    con->changed();
    // Each call drains the terminal, so the pieces are gathered rather than looked at one by one.
    sent += pty.output();
    return sent.find('x') != std::string::npos;
  }));
  EXPECT_GE(std::chrono::steady_clock::now() - framed, std::chrono::milliseconds(30));
}

TEST_F(TerminalConsoleTest, KeysFromTypedBytes) {
  auto con = start();
  ASSERT_TRUE(con);
  pty.type("a\x1bOP\x1b[1;5H\r\x7f\xc3\xa9");
  // Six keys from one write: ESC O P is F1, ESC [ 1 ; 5 H is Ctrl-Home, and the two UTF-8 bytes C3
  // A9 become the single code 0x82.
  const int expected[] = {'a', kKeyF1, kKeyCtrlHome, kKeyEnter, kKeyBackspace, 0x82};
  for (int k : expected) EXPECT_EQ(con->read_key(), k);
  EXPECT_FALSE(con->key_waiting());
  pty.type("z");
  EXPECT_TRUE(wait_for([&] { return con->key_waiting(); }));
  EXPECT_TRUE(con->key_waiting());  // the key stays waiting
  EXPECT_EQ(con->read_key(), 'z');
  // Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z and Ctrl-V reach the program.
  pty.type("\x03\x13\x11\x1a\x16");
  // Under a terminal's usual settings Ctrl-C would raise SIGINT and Ctrl-S would stop output; here
  // they must arrive as plain 3 and 19.
  for (int k : {3, 19, 17, 26, 22}) EXPECT_EQ(con->read_key(), k);
  EXPECT_FALSE(con->hung_up());
}

// An Esc byte may also begin a sequence, so the read can settle on the key only after the 20 ms
// set in start() bring nothing more.
TEST_F(TerminalConsoleTest, LoneEscArrivesAfterTheEscapeDelay) {
  auto con = start();
  ASSERT_TRUE(con);
  pty.type("\x1b");
  EXPECT_EQ(con->read_key(), kKeyEsc);
}

TEST_F(TerminalConsoleTest, SignalsHangUpAndDelaysReturnAtOnce) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    auto con = start();
    ASSERT_TRUE(con);
    // raise returns only after the handler has run, so the hang-up can be checked on the next line
    // without waiting.
    raise(sig);
    EXPECT_TRUE(con->hung_up());
    EXPECT_EQ(con->read_key(), kKeyHangUp);
    EXPECT_TRUE(con->key_waiting());
    const auto t0 = std::chrono::steady_clock::now();
    con->sleep_ms(5000);
    con->tone(100, 5000);
    // The bound lies below either 5-second delay, so the check fails if even one of them is waited
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
    // The console goes before the next round starts another on the same terminal, and its closing
    // output is drained so that it does not mix with the next one's.
    con.reset();
    pty.output();
  }
}

TEST_F(TerminalConsoleTest, TheTerminalGoingAwayIsAHangUp) {
  auto con = start();
  ASSERT_TRUE(con);
  // With the master closed, the slave's input ends. No signal is involved, so the console has to
  // notice this from the read itself.
  pty.close_master();
  EXPECT_EQ(con->read_key(), kKeyHangUp);
  EXPECT_TRUE(con->hung_up());
}

TEST_F(TerminalConsoleTest, ATooSmallTerminalAsksToBeEnlargedAndResizeRedraws) {
  auto con = start();
  ASSERT_TRUE(con);
  grid.cells[3][3].ch = 'Q';
  con->attach(&grid);
  con->present();
  // Drops the first frame, so that the next output holds only what the resize caused.
  pty.output();
  pty.resize(20, 70);
  raise(SIGWINCH);
  con->present();
  const std::string small = pty.output();
  EXPECT_NE(small.find("at least 80"), std::string::npos) << small;
  EXPECT_NE(small.find("70 x 20"), std::string::npos) << small;
  // Keys typed while the game cannot be seen are not taken: once the
  // terminal has handed the byte over, no key is waiting.
  pty.type("k");
  // The unread count falls to 0 only when key_waiting itself reads the byte, so this shows that
  // the key is thrown away and not saved for after the enlargement.
  EXPECT_TRUE(wait_for([&] {
    EXPECT_FALSE(con->key_waiting());
    return pty.unread_input() == 0;
  }));
  EXPECT_FALSE(con->key_waiting());
  pty.resize(25, 80);
  raise(SIGWINCH);
  con->present();
  const std::string again = pty.output();
  EXPECT_NE(again.find('Q'), std::string::npos);
  EXPECT_EQ(again.find("at least 80"), std::string::npos);
}

// Blinking follows the clock's half periods, wherever the first frame falls
// in one: waiting, the console sends the text hidden and then shown again.
TEST_F(TerminalConsoleTest, BlinkingIsImitatedByRedrawingWhileWaiting) {
  auto con = start("xterm-256color", true);
  ASSERT_TRUE(con);
  grid.cells[24][0] = {'B', 0x85};
  con->attach(&grid);
  con->present();
  const std::string first = pty.output();
  // Attribute 0x85 is blinking magenta on black, and 40m closes the sequence that sets the black
  // background. What follows it is 'B' in the shown half period or a space in the hidden one, and
  // the first frame may fall in either.
  EXPECT_TRUE(first.find("40mB") != std::string::npos || first.find("40m ") != std::string::npos) << first;
  EXPECT_EQ(first.find("\x1b[5m"), std::string::npos);  // no blink attribute sent
  std::string blinking;
  size_t hidden = std::string::npos;
  EXPECT_TRUE(wait_for([&] {
    con->sleep_ms(100);
    blinking += pty.output();
    hidden = blinking.find("40m ");
    // Searching from the hidden position demands the order hidden, then shown; a 'B' sent earlier
    // does not count.
    return hidden != std::string::npos && blinking.find("40mB", hidden) != std::string::npos;
  })) << blinking;
  EXPECT_EQ(blinking.find("\x1b[5m"), std::string::npos);
}

TEST_F(TerminalConsoleTest, MonochromeWithNoColorOrWithoutColours) {
  setenv("NO_COLOR", "1", 1);
  {
    // The inner block ends this console before the second one opens the same terminal.
    auto con = start();
    ASSERT_TRUE(con);
    EXPECT_FALSE(con->colour());
  }
  unsetenv("NO_COLOR");
  // The vt100 description has no colours, so monochrome here comes from the terminal type and not
  // from the environment.
  auto con = start("vt100");
  ASSERT_TRUE(con);
  EXPECT_FALSE(con->colour());
}

TEST_F(TerminalConsoleTest, ClearMessagesWhenTheTerminalCannotBeUsed) {
  TerminalOptions o;
  o.in_fd = o.out_fd = pty.slave();
  std::string error;
  o.term = "no-such-terminal-type";
  EXPECT_EQ(make_terminal_console(error, o), nullptr);
  EXPECT_NE(error.find("no-such-terminal-type"), std::string::npos) << error;

  setenv("LC_ALL", "C", 1);
  o.term = "xterm-256color";
  EXPECT_EQ(make_terminal_console(error, o), nullptr);
  EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
  // With UTF-8 back in place, the next failure can only concern the pipe and not the locale.
  setenv("LC_ALL", "C.UTF-8", 1);

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // Only the input is a pipe, the output still being the pseudo-terminal, so one unsuitable end is
  // enough for refusal.
  o.in_fd = pipe_fds[0];
  EXPECT_EQ(make_terminal_console(error, o), nullptr);
  EXPECT_NE(error.find("terminal"), std::string::npos) << error;
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

}  // namespace
}  // namespace console
