// The class results kept in the data folder: GWRESULT.DBF, one record per
// player of every game that ended or was left after a block, and
// GWBLOCKS.DBF, one record per player and block of those games, each with
// its .NTX indexes, so that other xBase programs read them too. The layout
// is in doc/xbase-formats.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/file_system.h"
#include "xbase/table_kit.h"

namespace quizrules {

inline constexpr const char* kResultsTableName = "GWRESULT.DBF";
inline constexpr const char* kBlocksTableName = "GWBLOCKS.DBF";
// A file of this name in the data folder (any content, found in any case)
// turns the results off: games then append nothing.
inline constexpr const char* kResultsOffName = "GWRESULT.OFF";

// The indexes of the two tables: file name and key expression.
struct ResultsIndex {
  const char* file_name;
  const char* key;
};
inline constexpr ResultsIndex kResultsIndexes[] = {{"GWRQUIZ.NTX", "UPPER(QUIZ)"},
                                                   {"GWRPLAY.NTX", "UPPER(PLAYER)"}};
inline constexpr ResultsIndex kBlocksIndexes[] = {{"GWBGAME.NTX", "STR(GAME,8)"},
                                                  {"GWBITEM.NTX", "UPPER(QUIZ)+STR(RECORD,5)"}};

// What became of a block for one player.
enum class BlockOutcome { kWon, kMissed, kRevealed, kNotPlayed };
// The OUTCOME field's text of each outcome: "won", "missed", "revealed",
// "not played".
const char* outcome_text(BlockOutcome outcome);
// The outcome an OUTCOME text names (case and trailing blanks aside); false
// when it names none.
bool outcome_from_text(const std::string& text, BlockOutcome* outcome);

struct BlockResult {
  int block = 0;       // 1..16, row by row
  int32_t record = 0;  // the item's record number in the quiz data table
  std::string answer;
  BlockOutcome outcome = BlockOutcome::kNotPlayed;
  int clues = 0;   // the most clue lines the player saw in one play of it
  int points = 0;  // what the player's plays of it changed the score by
};

struct PlayerResult {
  int number = 1;  // 1 or 2
  std::string name;
  int score = 0;
  int won = 0;
  int missed = 0;
  int revealed = 0;
  int bonus = 0;
  std::vector<BlockResult> blocks;
};

struct GameResult {
  xbase::DbfDate date;
  std::string time;   // HH:MM:SS
  std::string quiz;   // FILENAME in the catalogue
  std::string title;  // TITLE in the catalogue
  bool finished = false;  // all sixteen blocks used; else left with Esc
  std::string place;      // "terminal" or "web"
  std::vector<PlayerResult> players;
};

// True when the folder (a prefix ending in '/', or empty) turns results off.
bool results_are_off(const std::string& folder, xbase::FileSystem& fs);

// Appends the game's records to both tables of the folder, making a table
// and its indexes when they are missing and rebuilding an index that lacks
// the table's last record (a program cut off in the middle of an append).
// The caller holds the folder's exclusive lock. Returns the game number
// given to the records, 0 when a table could not be opened or made (the
// kit has reported why). The kit's selected table is as it was before.
int32_t append_game_result(xbase::TableKit& kit, const std::string& folder, const GameResult& game);

// The fields of the two tables as they are made.
const std::vector<xbase::FieldSpec>& results_fields();
const std::vector<xbase::FieldSpec>& blocks_fields();

// Opens the table at `path` with all its indexes (rebuilding a missing or
// stale one), making it when it is missing; the handle, or <= 0 when the kit
// reported a failure. The caller holds the folder's exclusive lock.
xbase::TableHandle open_results_table(xbase::TableKit& kit, const std::string& path,
                                      const std::vector<xbase::FieldSpec>& fields,
                                      const std::vector<ResultsIndex>& indexes, const std::string& folder);

}  // namespace quizrules
