// How many games one machine holds when --games does not say: as many as
// the memory and the processes the server may use leave room for, each
// game being a process of a few MiB.
#pragma once

#include <cstdint>

namespace web {

inline constexpr uint64_t kMemoryPerGame = 6ull << 20;  // a game's process, with room to spare
inline constexpr int kMostDefaultGames = 1000;

// The games that `memory` bytes and `tasks` processes hold (some tasks kept
// for the server itself), from 1 to kMostDefaultGames; 0 for either means
// no limit of that kind.
int games_for(uint64_t memory, uint64_t tasks);

// games_for this machine: half its memory or its control group's limit,
// whichever is less; the processes its user and its control group may have.
int default_games();

}  // namespace web
