// The class results of a game: what each player did with each block, kept
// during the game and appended to the data folder's results tables when
// the game ends.
#pragma once

#include <cstdint>

#include "play/game_state.h"
#include "quizdata/quiz_state.h"
#include "quizrules/results_tables.h"
#include "xbase/table_kit.h"

namespace play {

// After block play of the current player's block: the score it started
// from and whether the answer was right.
void note_block_play(GameState& g, int16_t score_before, bool won);

// The game's records as the results tables take them: one player for a
// one-player game, two otherwise.
quizrules::GameResult game_result(const quizdata::QuizList& q, const GameState& g, bool finished);

// After end_game: appends the game's records under the folder's exclusive
// lock, when the game was finished or at least one block was played or
// revealed, and the folder keeps results. A table the kit cannot open is
// reported by the kit; the game goes on either way.
void record_game_result(xbase::TableKit& kit, const quizdata::QuizData& data, const GameState& g, bool finished);

}  // namespace play
