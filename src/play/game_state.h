// The state of a quiz's games: the players, their scores and options, the
// block cursor and the sixteen blocks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/screen/window_kit.h"
#include "quizdata/quiz_state.h"

namespace play {

// The board: kBoardSide rows of kBoardSide blocks, numbered 1 to
// kBoardBlocks row by row, one block for each item of a deal.
inline constexpr int kBoardSide = 4;
inline constexpr int kBoardBlocks = kBoardSide * kBoardSide;
static_assert(kBoardBlocks == quizdata::kItemsPerGame);

// What has become of a block. A block won by a player has that player's
// number as its value.
enum class BlockState : int16_t { kOpen = 0, kPlayer1 = 1, kPlayer2 = 2, kRevealed = 9 };

// The state of a block won by `player` (1 or 2).
constexpr BlockState won_by(int16_t player) { return player == 2 ? BlockState::kPlayer2 : BlockState::kPlayer1; }

// A block: the item dealt to it, where it lies on the board and what has
// become of it.
struct BlockRecord : quizdata::DealtItem {
  int16_t top_row = 0;
  int16_t left_column = 0;
  screen::WindowHandle window = 0;
  int32_t attribute = 0;
  BlockState state = BlockState::kOpen;
};

// What one player did with one block of the current game, kept for the
// class results of the data folder.
struct BlockPlays {
  bool played = false;   // the player had the block's clues at least once
  int16_t clues_seen = 0;  // the most clue lines shown in one of those plays
  int16_t points = 0;      // what those plays changed the player's score by
  int16_t bonus = 0;       // the four-in-a-row bonus among those points
};

struct GameState {
  std::array<std::string, 3> entered_name{"", "          ", "          "};  // exactly 10 characters
  std::array<std::string, 3> player_name;
  int16_t player_count = 1;
  int16_t current_player = 1;
  std::array<int16_t, 3> score{};
  std::array<int16_t, 3> score_column{};
  int16_t use_help_list = 1;
  int16_t clues_one_at_a_time = 1;
  int16_t study_sheet_on = 0;
  int16_t study_records_added = 0;
  int16_t cursor_block = 1;
  int16_t cursor_row = 1;
  int16_t cursor_column = 1;
  int16_t blocks_used = 0;
  std::string result_text;
  std::array<BlockRecord, kBoardBlocks + 1> blocks;  // 1..kBoardBlocks
  // Clue lines shown by the last block play.
  int16_t lines_shown = 0;
  // Each player's (1, 2) plays of each block (1..kBoardBlocks) this game.
  std::array<std::array<BlockPlays, kBoardBlocks + 1>, 3> plays{};
  // Where the games are played, for the class results: "terminal" or "web".
  std::string played_at = "terminal";
};

}  // namespace play
