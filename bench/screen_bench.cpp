// What the terminal console writes to the terminal for the two screens that
// draw without waiting for a key: a title frame (one 14-cell copy of the
// name recoloured) and a busy flash (a 4 x 17 block recoloured). The console
// runs on a pseudo-terminal whose other end is drained and counted.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/console/terminal_console.h"
#include "platform/screen/window_kit.h"

namespace {

// A pseudo-terminal of 80 x 25 whose output is read and counted by a thread.
class CountingTerminal {
 public:
  CountingTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &ws);
    reader_ = std::thread([this] {
      char buf[8192];
      pollfd p{master_, POLLIN, 0};
      while (!stop_) {
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        bytes_ += n;
      }
    });
  }
  ~CountingTerminal() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  int slave() const { return slave_; }
  // The bytes counted once the terminal has been quiet for a moment.
  int64_t settled_bytes() {
    int64_t last = -1;
    while (last != bytes_) {
      last = bytes_;
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    return last;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> bytes_{0};
  std::thread reader_;
};

std::unique_ptr<console::Console> start(CountingTerminal& t, benchmark::State& state) {
  setenv("LC_ALL", "C.UTF-8", 1);
  console::TerminalOptions o;
  o.in_fd = o.out_fd = t.slave();
  o.term = "xterm-256color";
  std::string error;
  auto con = console::make_terminal_console(error, o);
  if (!con) state.SkipWithError(error.c_str());
  return con;
}

// Draws a scene, then counts what each frame of `frame` sends.
template <typename Setup, typename Frame>
void bytes_per_frame(benchmark::State& state, Setup setup, Frame frame) {
  CountingTerminal t;
  auto con = start(t, state);
  if (!con) return;
  int64_t frames = 0;
  int64_t before = 0;
  {
    screen::WindowKit kit(*con);
    kit.cursor_set(-1, -1);
    kit.screen_clear();
    setup(kit);
    con->present();
    before = t.settled_bytes();
    for (auto _ : state) {
      frame(kit);
      con->present();
      ++frames;
    }
  }
  const int64_t bytes = t.settled_bytes() - before;
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}

// The title screen: the publisher lines under it, then copies of the name
// recoloured one after another.
void BM_TitleFrame(benchmark::State& state) {
  static constexpr uint8_t kColours[13] = {0x01, 0x02, 0x04, 0x03, 0x05, 0x0E, 0x0F,
                                           0x06, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
  int row = 0, column = 0, colour = 0;
  bytes_per_frame(
      state,
      [](screen::WindowKit& kit) {
        screen::WindowHandle main_window = kit.window_define(0, 0, 23, 79);
        kit.window_activate(main_window);
        kit.window_set_attribute(0x03);
        for (int r = 5; r < 8; ++r) kit.window_write_centred(r, std::string(45, 'p'));
        screen::WindowHandle title = kit.window_define(1, 12, 4, 67);
        kit.window_save_under();
        kit.window_activate(title);
      },
      [&](screen::WindowKit& kit) {
        colour = (colour + 5) % 13;  // never the colour the copy had before
        kit.window_set_attribute(kColours[colour]);
        kit.window_write(row, column, "G R I D W I T ");
        column += 14;
        if (column == 56) {
          column = 0;
          row = (row + 1) % 3;
        }
      });
}
BENCHMARK(BM_TitleFrame)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Item selection on a colour display: a random block of the board becomes a
// plain rectangle of cyan or magenta, painted as the busy flash paints it.
void BM_BusyFlash(benchmark::State& state) {
  screen::WindowHandle blocks[16];
  uint32_t seed = 1;
  bytes_per_frame(
      state,
      [&](screen::WindowKit& kit) {
        for (int k = 0; k < 16; ++k) {
          const int top = 1 + 5 * (k / 4);
          const int left = 5 + 18 * (k % 4);
          blocks[k] = kit.window_define(top, left, top + 3, left + 16);
          kit.window_set_attribute(0x1F);
          kit.window_keep_contents();
          kit.window_activate(blocks[k]);
        }
      },
      [&](screen::WindowKit& kit) {
        seed = seed * 214013u + 2531011u;
        const screen::WindowHandle block = blocks[(seed >> 16) % 16];
        kit.window_select(block);
        kit.window_paint(block, kit.window_attribute() == 0x30 ? 0x50 : 0x30);
      });
}
BENCHMARK(BM_BusyFlash)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The shuffle's loop: a busy flash per record through changed() alone, which
// shows a frame at most every 30 ms; the cost per record.
void BM_BusyFlashThroughChanged(benchmark::State& state) {
  CountingTerminal t;
  auto con = start(t, state);
  if (!con) return;
  screen::WindowKit kit(*con);
  kit.screen_clear();
  screen::WindowHandle block = kit.window_define(1, 5, 4, 21);
  kit.window_keep_contents();
  kit.window_activate(block);
  con->present();
  uint8_t attr = 0x30;
  for (auto _ : state) {
    attr = attr == 0x30 ? 0x50 : 0x30;
    kit.window_paint(block, attr);
  }
}
BENCHMARK(BM_BusyFlashThroughChanged)->Unit(benchmark::kNanosecond);

}  // namespace
