#include "platform/console/terminal_console.h"

#include <curses.h>
#include <term.h>
#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include "platform/console/cell_style.h"
#include "platform/console/key_decoder.h"
#include "platform/console/keys.h"
#include "platform/console/local_clock.h"
#include "platform/text/cp437.h"

// ncurses defines these as macros; they clash with our member names.
#undef timeout
#undef bell
#undef columns
#undef lines
#undef tone
#undef hangup

namespace console {

namespace {

// The only state a signal handler touches.
volatile sig_atomic_t g_hang_up = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;

// What putting the terminal back needs, filled when the console starts so
// that a crash handler can use it without allocating.
struct RestoreData {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios saved{};
  char leave[256] = {};  // attributes off, cursor shown and shaped, main screen
  size_t leave_length = 0;
  char cursor_reset[64] = {};  // pointing off, cursor shape reset
  size_t cursor_reset_length = 0;
};
RestoreData g_restore;

// The terminal as it was before the console, from a signal handler.
void leave_terminal() {
  const ssize_t ignored = write(g_restore.fd, g_restore.leave, g_restore.leave_length);
  (void)ignored;
  tcsetattr(g_restore.fd, TCSANOW, &g_restore.saved);
}

// Every way out goes through here: the console's end, exit(), crash signals.
void restore_terminal(bool from_signal) {
  if (!g_restore.active) return;
  g_restore.active = 0;
  if (from_signal) {
    leave_terminal();
    return;
  }
  endwin();
  const ssize_t ignored = write(g_restore.fd, g_restore.cursor_reset, g_restore.cursor_reset_length);
  (void)ignored;
  tcsetattr(g_restore.fd, TCSANOW, &g_restore.saved);
}

void on_hang_up(int) { g_hang_up = 1; }
void on_resize(int) { g_resized = 1; }
void on_crash(int sig) {
  restore_terminal(true);
  signal(sig, SIG_DFL);
  raise(sig);
}
// Stopped from outside (job control): the terminal goes back as on exit,
// the process stops, and once it goes on the console takes the terminal again.
void on_stop(int sig) {
  const int saved_errno = errno;
  if (g_restore.active) leave_terminal();
  struct sigaction stop {};
  struct sigaction mine {};
  stop.sa_handler = SIG_DFL;
  sigaction(sig, &stop, &mine);
  sigset_t only{};
  sigset_t before{};
  sigemptyset(&only);
  sigaddset(&only, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &only, &before);  // stops here, until SIGCONT
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(sig, &mine, nullptr);
  g_resumed = 1;
  errno = saved_errno;
}
void on_continue(int) { g_resumed = 1; }
void restore_at_exit() { restore_terminal(false); }

constexpr int kHangUpSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// A terminfo string without its padding marks, appended to `out`.
void append_capability(char* out, size_t& length, size_t size, const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
  for (; *s && length + 1 < size; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      while (*s && *s != '>') ++s;
      if (!*s) break;
      continue;
    }
    out[length++] = *s;
  }
}

bool has_string_capability(const char* name) {
  const char* s = tigetstr(name);
  return s != nullptr && s != reinterpret_cast<char*>(-1);
}

// Why the terminal type given (TERM when null) cannot be used.
std::string terminal_type_error(const char* term, int fd) {
  const char* term_name = term ? term : std::getenv("TERM");
  int err = 0;
  if (setupterm(const_cast<char*>(term), fd, &err) == OK) {
    del_curterm(cur_term);
    return "The terminal cannot be started.";
  }
  std::string error = "The terminal type ";
  error += term_name && *term_name ? std::string("\"") + term_name + "\"" : "(TERM is not set)";
  error += err == -1 ? " cannot be looked up: no terminfo database was found."
                     : " is not known; set TERM to a known type, for example TERM=xterm-256color.";
  return error;
}

// Pointing: xterm's reports of button presses and releases, in its SGR form
// (any size of screen, no bytes above 127); terminals without it ignore
// both modes.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

void append_text(char* out, size_t& length, size_t size, const char* text) {
  for (; *text && length + 1 < size; ++text) out[length++] = *text;
}

void write_text(int fd, const char* text) {
  const ssize_t ignored = write(fd, text, std::strlen(text));
  (void)ignored;
}

// More than a whole screen of cells with their colour changes.
constexpr size_t kOutputBufferBytes = 1 << 16;

class FdSource : public ByteSource {
 public:
  void set_fd(int fd) { fd_ = fd; }
  int next_byte(int timeout_ms) override {
    if (pos_ < length_) return buffer_[pos_++];
    if (ended_) return kEnded;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return kTimedOut;  // EINTR too: a signal came
    const ssize_t n = read(fd_, buffer_, sizeof buffer_);
    if (n > 0) {
      length_ = static_cast<size_t>(n);
      pos_ = 1;
      return buffer_[0];
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return kTimedOut;
    ended_ = true;  // end of file or the terminal gone (EIO)
    return kEnded;
  }

 private:
  int fd_ = 0;
  unsigned char buffer_[256];
  size_t pos_ = 0;
  size_t length_ = 0;
  bool ended_ = false;
};

// Blinking imitated by hiding the text half of the time, at the rate of a
// PC display (about 1.9 Hz).
constexpr int kBlinkHalfPeriodMs = 267;
// Loops that draw without waiting are shown this often.
constexpr int kFrameIntervalMs = 30;
// The longest wait between looks at the signal flags.
constexpr int kWakeUpMs = 200;

class TerminalConsole final : public Console {
 public:
  ~TerminalConsole() override;
  bool start(const TerminalOptions& options, std::string& error);

  void attach(const CellGrid* grid) override {
    grid_ = grid;
    shown_valid_ = false;
  }
  void changed() override {
    if (monotonic_ms() - last_present_ms_ >= kFrameIntervalMs) present();
  }
  void present() override;
  int read_key() override;
  bool key_waiting() override;
  void tone(int hz, int ms) override;
  void bell() override;
  void sleep_ms(int ms) override;
  int32_t time_of_day_seconds() override;
  bool hung_up() const override { return g_hang_up != 0 || ended_; }
  bool colour() const override { return colour_; }

 private:
  bool handle_resize();
  void show_too_small(int rows, int columns);
  bool blink_visible(int64_t now) const;
  bool blink_due(int64_t now) const;
  int wait_slice(int64_t now) const;
  void set_cursor(int state);
  void render(const Cell& cell, bool blink_on, cchar_t& out) const;
  // The next key from the terminal, waiting at most `timeout_ms`; -1 when none.
  int poll_key(int timeout_ms);

  int in_fd_ = 0;
  int out_fd_ = 1;
  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  struct sigaction old_actions_[NSIG] = {};
  bool handlers_installed_ = false;

  FdSource source_;
  KeyDecoder decoder_;
  std::deque<int> waiting_keys_;
  bool ended_ = false;

  bool colour_ = true;
  bool sixteen_colours_ = false;
  int foreground_count_ = 8;
  int pair_base_ = 0;
  bool can_blink_ = false;
  const char* cursor_style_ = nullptr;  // DECSCUSR-like "Ss", when the terminal has it
  int cursor_state_ = -1;

  const CellGrid* grid_ = nullptr;
  CellGrid shown_;
  bool shown_valid_ = false;
  bool shown_blink_on_ = true;
  bool grid_blinks_ = false;
  bool too_small_ = false;
  int64_t last_present_ms_ = 0;
};

bool TerminalConsole::start(const TerminalOptions& options, std::string& error) {
  if (g_restore.active) {
    error = "The terminal is already in use by another console.";
    return false;
  }
  in_fd_ = options.in_fd;
  out_fd_ = options.out_fd;
  // Only the character type: numbers keep being written the C way.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
    error = "Gridwit draws with UTF-8 characters, but this terminal's locale uses ";
    error += codeset && *codeset ? codeset : "another character set";
    error += ". Start it with a UTF-8 locale, for example: LANG=C.UTF-8 " + options.started_as;
    return false;
  }
  if (!isatty(in_fd_) || !isatty(out_fd_)) {
    error = "Gridwit must be started in a terminal (its input and output are not one).";
    return false;
  }
  const char* term = options.term.empty() ? nullptr : options.term.c_str();
  if (tcgetattr(in_fd_, &g_restore.saved) != 0) {
    error = std::string("The terminal's settings cannot be read: ") + std::strerror(errno);
    return false;
  }

  // Handlers go in before curses starts, so that it keeps its own off them.
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_hang_up;
  for (int s : kHangUpSignals) sigaction(s, &sa, &old_actions_[s]);
  sa.sa_handler = on_resize;
  sigaction(SIGWINCH, &sa, &old_actions_[SIGWINCH]);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = on_stop;
  sigaction(SIGTSTP, &sa, &old_actions_[SIGTSTP]);
  sa.sa_handler = on_continue;
  sigaction(SIGCONT, &sa, &old_actions_[SIGCONT]);
  sa.sa_handler = on_crash;
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int s : kCrashSignals) sigaction(s, &sa, &old_actions_[s]);
  handlers_installed_ = true;
  g_hang_up = 0;
  g_resized = 1;
  g_resumed = 0;

  out_ = fdopen(dup(out_fd_), "w");
  in_ = fdopen(dup(in_fd_), "r");
  // Fully buffered (a terminal's stream is line-buffered by default): each
  // refresh reaches the terminal in one write.
  if (out_) setvbuf(out_, nullptr, _IOFBF, kOutputBufferBytes);
  // The terminal description is read once, by newterm; only when that fails
  // is it looked up again, to tell why.
  screen_ = out_ && in_ ? newterm(term, out_, in_) : nullptr;
  if (screen_ == nullptr) {
    error = terminal_type_error(term, out_fd_);
    return false;
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  typeahead(-1);
  // Raw without exceptions: no flow control, no signal keys, no literal-next,
  // CR stays CR, all eight bits.
  termios t{};
  if (tcgetattr(in_fd_, &t) == 0) {
    t.c_iflag &= ~(IXON | IXOFF | IXANY | ISTRIP | INLCR | IGNCR | ICRNL | BRKINT | PARMRK);
    t.c_lflag &= ~(ISIG | ICANON | ECHO | IEXTEN);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(in_fd_, TCSANOW, &t);
  }
  def_prog_mode();
  // Until curses has once come back from endwin it flushes its output at
  // every cursor move, a write to the terminal for each run of cells. Leaving
  // and coming back at once, before anything is drawn, sends every later
  // refresh in one write.
  endwin();
  doupdate();

  const char* no_color = std::getenv("NO_COLOR");
  colour_ = has_colors() && !(no_color && *no_color);
  if (colour_) {
    start_color();
    sixteen_colours_ = COLORS >= 16 && COLOR_PAIRS > 16 * 8;
    foreground_count_ = sixteen_colours_ ? 16 : 8;
    if (sixteen_colours_) {
      // Pair 1 + fg + 16 * bg; pair 0 stays the terminal's own colours, so
      // that going back to normal after a frame costs few bytes.
      pair_base_ = 1;
      use_default_colors();
    } else if (COLOR_PAIRS >= 8 * 8) {
      // Pair fg + 8 * bg: only 64 pairs, so pair 0 is made black on black.
      pair_base_ = 0;
      assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    } else {
      colour_ = false;
    }
    if (colour_) {
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < foreground_count_; ++fg) {
          const int pair = pair_base_ + fg + foreground_count_ * bg;
          if (pair != 0) init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
        }
      }
    }
  }
  can_blink_ = has_string_capability("blink") && !options.imitate_blink;
  if (has_string_capability("Ss")) cursor_style_ = tigetstr("Ss");

  g_restore.fd = in_fd_;
  g_restore.leave_length = 0;
  append_text(g_restore.leave, g_restore.leave_length, sizeof g_restore.leave, kMouseOff);
  append_capability(g_restore.leave, g_restore.leave_length, sizeof g_restore.leave, "sgr0");
  append_capability(g_restore.leave, g_restore.leave_length, sizeof g_restore.leave, "cnorm");
  append_capability(g_restore.leave, g_restore.leave_length, sizeof g_restore.leave, "Se");
  append_capability(g_restore.leave, g_restore.leave_length, sizeof g_restore.leave, "rmcup");
  g_restore.cursor_reset_length = 0;
  append_text(g_restore.cursor_reset, g_restore.cursor_reset_length, sizeof g_restore.cursor_reset,
              kMouseOff);
  append_capability(g_restore.cursor_reset, g_restore.cursor_reset_length,
                    sizeof g_restore.cursor_reset, "Se");
  g_restore.active = 1;
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(restore_at_exit);
    at_exit_registered = true;
  }

  write_text(out_fd_, kMouseOn);
  source_.set_fd(in_fd_);
  decoder_ = KeyDecoder(options.escape_delay_ms);
  set_cursor(0);
  handle_resize();
  return true;
}

TerminalConsole::~TerminalConsole() {
  if (screen_) {
    restore_terminal(false);
    delscreen(screen_);
  }
  if (out_) std::fclose(out_);
  if (in_) std::fclose(in_);
  if (handlers_installed_) {
    for (int s : kHangUpSignals) sigaction(s, &old_actions_[s], nullptr);
    for (int s : kCrashSignals) sigaction(s, &old_actions_[s], nullptr);
    for (int s : {SIGWINCH, SIGTSTP, SIGCONT}) sigaction(s, &old_actions_[s], nullptr);
  }
}

// Looks at the terminal's size after a resize signal or a stop; true when
// the screen has to be drawn anew.
bool TerminalConsole::handle_resize() {
  if (g_resumed) {
    g_resumed = 0;
    // A stop gave the terminal back behind curses' back, or others wrote to
    // it meanwhile: curses leaves it too, and its next refresh takes it
    // again (modes, screen, cursor) and draws every cell.
    if (g_restore.active) {
      endwin();
      write_text(out_fd_, kMouseOn);  // the stop turned pointing off with the rest
    }
    cursor_state_ = -1;
    g_resized = 1;
  }
  if (!g_resized) return false;
  g_resized = 0;
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  int rows = 0;
  int columns = 0;
  getmaxyx(stdscr, rows, columns);
  too_small_ = rows < kRows || columns < kColumns;
  clear();  // the next refresh repaints every cell
  shown_valid_ = false;
  if (too_small_) show_too_small(rows, columns);
  return true;
}

void TerminalConsole::show_too_small(int rows, int columns) {
  char message[160];
  std::snprintf(message, sizeof message,
                "Please make this terminal at least 80 columns wide and 25 rows high "
                "(it is %d x %d now). The game goes on when it fits.",
                columns, rows);
  erase();
  // Light grey on black in every colour mode.
  attrset(colour_ ? COLOR_PAIR(pair_base_ + 7) : A_NORMAL);
  // Word by word into lines as wide as the terminal.
  std::string line;
  int row = 0;
  for (const char* p = message; *p && row < rows;) {
    const char* end = std::strchr(p, ' ');
    if (!end) end = p + std::strlen(p);
    const std::string word(p, static_cast<size_t>(end - p));
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
      mvaddnstr(row++, 0, line.c_str(), columns);
      line.clear();
    }
    line += line.empty() ? word : " " + word;
    p = *end ? end + 1 : end;
  }
  if (!line.empty() && row < rows) mvaddnstr(row, 0, line.c_str(), columns);
  attrset(A_NORMAL);
  set_cursor(0);
  refresh();
}

bool TerminalConsole::blink_visible(int64_t now) const {
  return can_blink_ || (now / kBlinkHalfPeriodMs) % 2 == 0;
}

bool TerminalConsole::blink_due(int64_t now) const {
  return grid_blinks_ && blink_visible(now) != shown_blink_on_;
}

int TerminalConsole::wait_slice(int64_t now) const {
  if (!grid_blinks_ || can_blink_) return kWakeUpMs;
  return static_cast<int>(kBlinkHalfPeriodMs - now % kBlinkHalfPeriodMs);
}

void TerminalConsole::set_cursor(int state) {
  if (state == cursor_state_) return;
  cursor_state_ = state;
  if (state == 0) {
    curs_set(0);
    return;
  }
  if (cursor_style_) {
    curs_set(1);
    // Straight to the terminal: putp would go through the process's stdout.
    const char* shape = tiparm(cursor_style_, state == 2 ? 1 : 3);  // blinking block / underline
    if (shape) {
      const ssize_t ignored = write(out_fd_, shape, std::strlen(shape));
      (void)ignored;
    }
  } else {
    curs_set(state == 2 ? 2 : 1);
  }
}

void TerminalConsole::render(const Cell& cell, bool blink_on, cchar_t& out) const {
  const CellStyle s = colour_ ? colour_style(cell.attr, sixteen_colours_) : mono_style(cell.attr);
  wchar_t text[2] = {static_cast<wchar_t>(text::cp437_glyph(cell.ch)), 0};
  attr_t a = A_NORMAL;
  if (s.bold) a |= A_BOLD;
  if (s.underline) a |= A_UNDERLINE;
  if (s.reverse) a |= A_REVERSE;
  if (s.blink) {
    if (can_blink_) {
      a |= A_BLINK;
    } else if (!blink_on) {
      text[0] = L' ';
    }
  }
  if (s.invisible) {
    text[0] = L' ';
    a = A_NORMAL;
  }
  const short pair =
      colour_ ? static_cast<short>(pair_base_ + s.foreground + foreground_count_ * s.background) : 0;
  setcchar(&out, text, a, pair, nullptr);
}

void TerminalConsole::present() {
  const int64_t now = monotonic_ms();
  last_present_ms_ = now;
  handle_resize();
  if (too_small_ || grid_ == nullptr) return;
  const bool blink_on = blink_visible(now);
  const bool phase_changed = blink_on != shown_blink_on_;
  bool blinks = false;
  cchar_t run[kColumns];
  for (int r = 0; r < kRows; ++r) {
    const auto& row = grid_->cells[r];
    int c = 0;
    while (c < kColumns) {
      auto stale = [&](int col) {
        const Cell& cell = row[col];
        return !shown_valid_ || cell != shown_.cells[r][col] || (phase_changed && (cell.attr & 0x80));
      };
      if (!stale(c)) {
        blinks = blinks || (row[c].attr & 0x80);
        ++c;
        continue;
      }
      const int start = c;
      int n = 0;
      while (c < kColumns && stale(c)) {
        blinks = blinks || (row[c].attr & 0x80);
        render(row[c], blink_on, run[n++]);
        ++c;
      }
      mvadd_wchnstr(r, start, run, n);
    }
  }
  shown_ = *grid_;
  shown_valid_ = true;
  shown_blink_on_ = blink_on;
  grid_blinks_ = blinks;
  const bool cursor_off = grid_->cursor_hidden || grid_->cursor_row < 0 ||
                          grid_->cursor_row >= kRows || grid_->cursor_column < 0 ||
                          grid_->cursor_column >= kColumns;
  // A hidden cursor is left wherever the drawing ends, which saves moving it.
  leaveok(stdscr, cursor_off ? TRUE : FALSE);
  if (cursor_off) {
    set_cursor(0);
  } else {
    set_cursor(grid_->cursor_shape == CursorShape::kHalfBlock ? 2 : 1);
    move(grid_->cursor_row, grid_->cursor_column);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

int TerminalConsole::poll_key(int timeout_ms) {
  const int k = decoder_.next(source_, timeout_ms);
  if (k == KeyDecoder::kEnded) {
    ended_ = true;
    return -1;
  }
  if (k < 0) return -1;
  if (too_small_) return -1;  // what cannot be seen is not played
  return k;
}

int TerminalConsole::read_key() {
  present();
  for (;;) {
    if (hung_up()) return kKeyHangUp;
    if (!waiting_keys_.empty()) {
      const int k = waiting_keys_.front();
      waiting_keys_.pop_front();
      return k;
    }
    const int64_t now = monotonic_ms();
    if (handle_resize() || blink_due(now)) present();
    const int k = poll_key(wait_slice(now));
    if (k >= 0) return k;
  }
}

bool TerminalConsole::key_waiting() {
  if (hung_up() || !waiting_keys_.empty()) return true;
  for (;;) {
    const int k = decoder_.next(source_, 0);
    if (k == KeyDecoder::kTimedOut) return hung_up();
    if (k == KeyDecoder::kEnded) {
      ended_ = true;
      return true;
    }
    if (k >= 0 && !too_small_) {
      waiting_keys_.push_back(k);
      return true;
    }
  }
}

void TerminalConsole::tone(int, int ms) {
  bell();
  sleep_ms(ms);
}

void TerminalConsole::bell() { beep(); }

void TerminalConsole::sleep_ms(int ms) {
  present();
  const int64_t deadline = monotonic_ms() + ms;
  for (;;) {
    if (hung_up()) return;
    const int64_t now = monotonic_ms();
    // At the deadline too the screen shows the blink phase of the moment.
    if (handle_resize() || blink_due(now)) present();
    if (now >= deadline) return;
    const int slice = static_cast<int>(std::min<int64_t>(deadline - now, wait_slice(now)));
    poll(nullptr, 0, slice);
  }
}

int32_t TerminalConsole::time_of_day_seconds() { return local_time_of_day_seconds(); }

}  // namespace

std::unique_ptr<Console> make_terminal_console(std::string& error) {
  return make_terminal_console(error, TerminalOptions{});
}

std::unique_ptr<Console> make_terminal_console(std::string& error, const TerminalOptions& options) {
  auto console = std::make_unique<TerminalConsole>();
  if (!console->start(options, error)) return nullptr;
  return console;
}

}  // namespace console
