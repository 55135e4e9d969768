// The program's window on the world: keys, the screen, the speaker, delays,
// the clock. The terminal console speaks to a real terminal; the headless
// console (tests) has scripted keys, virtual time and a log of frames.
#pragma once

#include <cstdint>

#include "platform/console/cell_grid.h"

namespace console {

class Console {
 public:
  virtual ~Console() = default;

  // The grid this console shows. It is presented when the program waits for
  // a key or sleeps, and, through changed(), at most every ~30 ms while a
  // loop draws without waiting.
  virtual void attach(const CellGrid* grid) = 0;
  // Called by the window kit after each drawing operation; cheap.
  virtual void changed() = 0;
  // Shows the attached grid now (only what changed since the last frame).
  virtual void present() = 0;

  // Waits for one key and returns its code (keys.h); kKeyHangUp at once
  // after a hang-up.
  virtual int read_key() = 0;
  // True when a key is waiting (it stays waiting); true after a hang-up.
  virtual bool key_waiting() = 0;

  // A tone of `hz` for `ms` milliseconds (the terminal bell, then the wait).
  virtual void tone(int hz, int ms) = 0;
  // The bell alone (a refused character in field entry).
  virtual void bell() = 0;
  // Waits `ms` milliseconds; returns at once after a hang-up.
  virtual void sleep_ms(int ms) = 0;
  // Seconds since midnight, local time.
  virtual int32_t time_of_day_seconds() = 0;

  // True once SIGTERM, SIGHUP or SIGINT came from outside or the terminal
  // went away.
  virtual bool hung_up() const = 0;

  // Colour or monochrome, decided once when the console starts.
  virtual bool colour() const = 0;
};

}  // namespace console
