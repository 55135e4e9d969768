#include "frame/error_window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text/path_text.h"

namespace frame {
namespace {

constexpr int kTextColumn = 3;
constexpr size_t kTextWidth = 72;
constexpr int kFirstDetailRow = 6;
constexpr int kLastDetailRow = 19;
constexpr int kPromptRow = 21;

}  // namespace

KitErrorWindow::KitErrorWindow(screen::WindowKit& wk, FatalHandler on_fatal)
    : wk_(wk), on_fatal_(std::move(on_fatal)) {}

void KitErrorWindow::report(const xbase::KitError& error) { show(error); }

void KitErrorWindow::report_fatal(const xbase::KitError& error) {
  show(error);
  if (on_fatal_) {
    on_fatal_();
  } else {
    std::exit(1);
  }
}

// The window may come up in the middle of any screen, before the window set
// exists or while a window is only selected for writing, so the window that
// was current is made current again afterwards.
void KitErrorWindow::show(const xbase::KitError& error) {
  ++reports_;
  const screen::WindowHandle previous = wk_.window_current();
  const uint8_t attr = wk_.console().colour() ? 0x4F : 0x70;

  const screen::WindowHandle w = wk_.window_define(0, 0, 24, 79);
  wk_.window_set_attribute(attr);
  wk_.window_set_border(screen::kBorderDouble, attr);
  wk_.window_set_title(0, -1, " Error ", attr);
  wk_.window_save_under();
  wk_.window_activate(w);
  wk_.cursor_set(-1, -1);

  char number[32];
  std::snprintf(number, sizeof number, "Error Number: %d", error.number);
  wk_.window_write(2, kTextColumn, number);
  wk_.window_write(4, kTextColumn, text::path_for_screen(error.text, kTextWidth));
  int row = kFirstDetailRow;
  for (const std::string& detail : error.details) {
    if (row > kLastDetailRow) break;
    wk_.window_write(row++, kTextColumn, text::path_for_screen(detail, kTextWidth));
  }
  wk_.window_write(kPromptRow, kTextColumn, "Press a key ...");

  // After a hang-up nobody is there to press the key.
  if (!wk_.console().hung_up()) wk_.key_read();

  wk_.window_deactivate(w);
  wk_.window_close(w);
  if (previous != 0) wk_.window_select(previous);
}

}  // namespace frame
