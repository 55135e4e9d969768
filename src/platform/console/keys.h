// Key codes as the game reads them: the character code of an ordinary key,
// the second code shifted left by 8 for an extended key; and pointing (a
// click or a tap on a cell), read like a key.
#pragma once

#include "platform/console/cell_grid.h"

namespace console {

enum Key : int {
  kKeyCtrlA = 1,
  kKeyCtrlB = 2,
  kKeyCtrlC = 3,
  kKeyCtrlD = 4,
  kKeyCtrlE = 5,
  kKeyCtrlF = 6,
  kKeyCtrlG = 7,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyCtrlN = 14,
  kKeyEnter = 13,
  kKeyCtrlQ = 17,
  kKeyCtrlR = 18,
  kKeyCtrlS = 19,
  kKeyCtrlV = 22,
  kKeyCtrlW = 23,
  kKeyCtrlX = 24,
  kKeyCtrlY = 25,
  kKeyCtrlZ = 26,
  kKeyEsc = 27,
  kKeyShiftTab = 0x0F00,
  kKeyF1 = 0x3B00,
  kKeyF2 = 0x3C00,
  kKeyHome = 0x4700,
  kKeyUp = 0x4800,
  kKeyPgUp = 0x4900,
  kKeyLeft = 0x4B00,
  kKeyRight = 0x4D00,
  kKeyEnd = 0x4F00,
  kKeyDown = 0x5000,
  kKeyPgDn = 0x5100,
  kKeyIns = 0x5200,
  kKeyDel = 0x5300,
  kKeyCtrlEnd = 0x7500,
  kKeyCtrlHome = 0x7700,
  // After a hang-up (SIGTERM, SIGHUP, SIGINT from outside, the terminal
  // gone) every key read returns Esc at once, so every screen leaves along
  // its normal path; loops that must not take Esc as an answer test
  // Console::hung_up().
  kKeyHangUp = kKeyEsc,
};

// A click or a tap on the cell at (row, column) of the screen is one event,
// read with the keys in the order it came: kPointBase plus the cell's
// number, above every key code, so that a screen that does not look for
// pointing ignores it like any key it does not know (one that takes "any
// key" goes on).
inline constexpr int kPointBase = 0x10000;

constexpr int point_code(int row, int column) { return kPointBase + row * kColumns + column; }
constexpr bool is_point(int code) { return code >= kPointBase && code < kPointBase + kRows * kColumns; }
constexpr int point_row(int code) { return (code - kPointBase) / kColumns; }
constexpr int point_column(int code) { return (code - kPointBase) % kColumns; }

}  // namespace console
