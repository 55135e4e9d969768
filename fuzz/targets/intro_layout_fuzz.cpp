// An introduction text file from anywhere: read as the game reads it and
// laid out in the introduction window over a filled screen. The text stays
// inside the window's text rows, the prompt stands where it belongs, and
// the screen under the window comes back whole; and what the quiz checks
// predict (the whole text shown, or not) is what the window shows.
#include <string>

#include "frame/frame_state.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "platform/console/headless_console.h"
#include "platform/screen/window_kit.h"
#include "quizdata/quiz_tables.h"
#include "quizrules/intro_text.h"
#include "xbase/table_kit.h"

namespace fuzz {

namespace {

constexpr size_t kMaxTitle = 30;
// The window's rectangle on the screen, border included.
constexpr int kTop = 9, kLeft = 12, kBottom = 21, kRight = 66;
constexpr char kPrompt[] = "Press Any Key To Continue...";

// The bytes of the text that leave a mark in the window: all but blanks,
// line feeds and soft returns.
size_t marks_in(std::string_view text) {
  size_t n = 0;
  for (char b : text)
    if (b != ' ' && b != '\n' && b != '\x8D') ++n;
  return n;
}

bool inside_window(int row, int column) {
  return row >= kTop && row <= kBottom && column >= kLeft && column <= kRight;
}

}  // namespace

int intro_layout(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = write_scratch_file("INTRO.TXT", bytes);

  std::string text;
  FUZZ_CHECK(quizdata::read_intro_text(xbase::real_disk(), path, text));
  FUZZ_CHECK(text.find('\r') == std::string::npos);
  FUZZ_CHECK(text.find('\x1A') == std::string::npos);
  FUZZ_CHECK(text.size() <= bytes.size());

  console::HeadlessConsole console(true);
  console.add_key('x');
  screen::WindowKit wk(console);
  // The colours before a scheme is chosen, as the window's own test takes
  // them.
  const frame::ColourScheme colours;

  // A screen full of something to cover and give back.
  const screen::WindowHandle whole = wk.window_define(0, 0, 24, 79);
  wk.window_set_attribute(0x1F);
  wk.window_activate(whole);
  wk.window_clear(0);
  for (int r = 0; r < 25; ++r) wk.window_write(r, 0, std::string(80, static_cast<char>('A' + r)));
  const console::CellGrid before = wk.grid();

  std::string title = " " + xbase::strip_trailing_blanks(text.substr(0, std::min(text.size(), kMaxTitle))) + " ";
  const size_t frames_before = console.frames().size();
  quizdata::show_intro_text(wk, colours, text, title);
  FUZZ_CHECK(console.keys_left() == 0);
  FUZZ_CHECK(console.frames().size() > frames_before);

  // The screen while the window waited for its key.
  const console::CellGrid& shown = console.frames().back();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      if (!inside_window(r, c)) FUZZ_CHECK(shown.cells[r][c] == before.cells[r][c]);
  // Interior rows 0 and 9 and interior column 0 stay blank; the prompt is
  // on interior row 10 from column 1.
  for (int c = kLeft + 1; c < kRight; ++c) {
    FUZZ_CHECK(shown.cells[kTop + 1][c].ch == ' ');
    FUZZ_CHECK(shown.cells[kTop + 10][c].ch == ' ');
  }
  for (int r = kTop + 1; r < kBottom; ++r) FUZZ_CHECK(shown.cells[r][kLeft + 1].ch == ' ');
  for (size_t i = 0; i + 1 < sizeof kPrompt; ++i)
    FUZZ_CHECK(shown.cells[kTop + 11][kLeft + 2 + static_cast<int>(i)].ch == static_cast<uint8_t>(kPrompt[i]));

  // The window's text rows hold each mark of the text at most once, in
  // order; the check says "shown whole" exactly when none is missing.
  size_t marks_shown = 0;
  for (int r = kTop + 2; r <= kTop + 9; ++r)
    for (int c = kLeft + 1; c < kRight; ++c)
      if (shown.cells[r][c].ch != ' ') ++marks_shown;
  FUZZ_CHECK(marks_shown <= marks_in(text));
  FUZZ_CHECK(quizrules::intro_fits_window(bytes) == (marks_shown == marks_in(text)));

  // Taken away: everything under it is back.
  const console::CellGrid& after = wk.grid();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) FUZZ_CHECK(after.cells[r][c] == before.cells[r][c]);
  return 0;
}

}  // namespace fuzz
