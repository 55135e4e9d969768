// The points of the game: what a block is worth, what a wrong answer costs,
// and the four-in-a-row bonus of a two-player game.
#pragma once

#include <cstdint>
#include <string>

#include "play/game_state.h"

namespace play {

// A block is worth kFullPoints with its first clue line shown, and
// kPointsPerLine less for every further line (and for every wrong answer).
inline constexpr int16_t kFullPoints = 100;
inline constexpr int16_t kPointsPerLine = 5;
// What a wrong answer costs a score above it.
inline constexpr int16_t kWrongAnswerCost = 10;
// What a player earns more, in a two-player game, for completing four blocks
// in a row, column or diagonal.
inline constexpr int16_t kLineBonus = 50;

// The point value after one more clue line (or a wrong answer).
int16_t point_value_after_a_line(int16_t point_value);

// A wrong answer costs kWrongAnswerCost points from a score above it; a
// score of kWrongAnswerCost or less stays, so a score never goes below 0.
void apply_wrong_answer(int16_t& score);

// The message of the bonus window: "50 Point Bonus!".
std::string line_bonus_text();

// 1 when the four blocks are all the current player's.
int16_t line_owned(const GameState& g, int a, int b, int c, int d);
// 1 when block n (1..kBoardBlocks) lies on a row, column or diagonal that is
// all the current player's; 0 otherwise and for any other n.
int16_t completes_line(const GameState& g, int n);

}  // namespace play
