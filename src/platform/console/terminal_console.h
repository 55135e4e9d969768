// The console on a real terminal, through ncursesw: the 80 x 25 grid at the
// top-left of the terminal, keys decoded from the terminal's bytes, the bell
// for tones, signals turned into a hang-up. Only one can run at a time; the
// terminal is put back as it was when it ends, also after a crash signal,
// and while the process is stopped (SIGTSTP); going on draws it all again.
#pragma once

#include <memory>
#include <string>

#include "platform/console/console.h"

namespace console {

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
  std::string term;  // stands in for $TERM when not empty
  int escape_delay_ms = 50;
  // Blink by hiding and showing the text even where the terminal has a
  // blink attribute (some terminals claim one and do not blink).
  bool imitate_blink = false;
  // How the program was started, for the hint of an error that asks to
  // start it otherwise ("LANG=C.UTF-8 make play").
  std::string started_as = "gridwit";
};

// Null with `error` set to a message for the user when the terminal cannot
// be used (not a terminal, unknown type, no UTF-8 locale).
std::unique_ptr<Console> make_terminal_console(std::string& error);
std::unique_ptr<Console> make_terminal_console(std::string& error, const TerminalOptions& options);

}  // namespace console
