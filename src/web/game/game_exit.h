// How a game's process tells the server how its game ended: its exit code.
// 0 is a game left by its own menu; 1 a game that ended on an error.
#pragma once

namespace web {

inline constexpr int kGameExitIdle = 3;        // no key for the idle limit
inline constexpr int kGameExitClosed = 4;      // the page went and did not come back
inline constexpr int kGameExitStopped = 5;     // the server stopped
inline constexpr int kGameExitNotStarted = 6;  // the page never sent its start

}  // namespace web
