// The first byte of every message between the page and a game
// (doc/web-protocol.md), named once for everything that reads or writes them.
#pragma once

namespace console::wire {

// From the page.
inline constexpr char kStart = 'S';
inline constexpr char kKey = 'K';
inline constexpr char kPoint = 'C';
inline constexpr char kPing = 'N';
inline constexpr char kResume = 'R';
// From the game.
inline constexpr char kFrame = 'F';
inline constexpr char kTone = 'T';
inline constexpr char kPrint = 'P';
inline constexpr char kEnd = 'E';
inline constexpr char kTaken = 'A';

}  // namespace console::wire
