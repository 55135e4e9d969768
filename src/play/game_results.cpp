/*
 * Turns the play of a game into result records and appends them to the data folder. During the
 * game, note_block_play adds each play to g.plays. At the end, record_game_result decides whether
 * there is anything to store, takes the folder lock and has game_result combine those plays with
 * the final block states. note_block_play must run before the turn passes to the other player,
 * because it files everything under current_player.
 */
#include "play/game_results.h"

#include <ctime>

#include "xbase/folder_lock.h"
#include "play/scoring.h"

namespace play {
namespace {

// Many games may end at once: the append waits its turn longer than a deal.
constexpr int kResultsLockWaitMs = 4 * xbase::kFolderLockWaitMs;

bool anything_happened(const GameState& g) {
  // blocks_used counts won and revealed blocks only, so a game with nothing but missed plays is
  // found by the scan of g.plays below.
  if (g.blocks_used > 0) return true;
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= kBoardBlocks; ++k)
      if (g.plays[static_cast<size_t>(p)][static_cast<size_t>(k)].played) return true;
  return false;
}

// The order of the tests matters. A won block is also marked played, so testing played first would
// report it as missed. If player 1 misses block 5 and it is revealed later, player 1 gets kMissed
// and player 2 gets kRevealed.
quizrules::BlockOutcome outcome_for(const GameState& g, int player, int block) {
  const BlockRecord& b = g.blocks[static_cast<size_t>(block)];
  if (b.state == won_by(static_cast<int16_t>(player))) return quizrules::BlockOutcome::kWon;
  if (g.plays[static_cast<size_t>(player)][static_cast<size_t>(block)].played) return quizrules::BlockOutcome::kMissed;
  if (b.state == BlockState::kRevealed) return quizrules::BlockOutcome::kRevealed;
  return quizrules::BlockOutcome::kNotPlayed;
}

void stamp_now(quizrules::GameResult* game) {
  // Date and time come from one clock reading, so they cannot fall on different sides of midnight.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  game->date = xbase::DbfDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  game->time = text;
}

}  // namespace

void note_block_play(GameState& g, int16_t score_before, bool won) {
  const int p = g.current_player == 2 ? 2 : 1;
  if (g.cursor_block < 1 || g.cursor_block > kBoardBlocks) return;
  BlockPlays& plays = g.plays[static_cast<size_t>(p)][static_cast<size_t>(g.cursor_block)];
  plays.played = true;
  // A missed block can be played again, so the highest clue count is kept while the points below
  // add up: a score going from 40 to 30 adds -10, and a later play from 30 to 125 brings the total
  // to 85.
  if (g.lines_shown > plays.clues_seen) plays.clues_seen = g.lines_shown;
  plays.points = static_cast<int16_t>(plays.points + g.score[static_cast<size_t>(p)] - score_before);
  // completes_line reads the block states, so the block must already be marked as won by the
  // current player.
  if (won && g.player_count == 2 && completes_line(g, g.cursor_block)) plays.bonus = kLineBonus;
}

quizrules::GameResult game_result(const quizdata::QuizList& q, const GameState& g, bool finished) {
  quizrules::GameResult game;
  stamp_now(&game);
  const int quiz = q.chosen_quiz;
  // With no valid quiz chosen, the file name and title keep their defaults.
  if (quiz >= 0 && quiz < quizdata::kMaxQuizzes) {
    game.quiz = q.quiz_file_names[static_cast<size_t>(quiz)];
    game.title = xbase::strip_trailing_blanks(q.quiz_titles[static_cast<size_t>(quiz)]);
  }
  game.finished = finished;
  game.place = g.played_at;

  const int players = g.player_count == 2 ? 2 : 1;
  for (int p = 1; p <= players; ++p) {
    quizrules::PlayerResult r;
    r.number = p;
    r.name = g.player_name[static_cast<size_t>(p)];
    // A lone player whose name went into the second field plays as player
    // 1; the result keeps the name that was typed.
    if (players == 1 && r.name.empty()) r.name = g.player_name[2];
    r.score = g.score[static_cast<size_t>(p)];
    for (int k = 1; k <= kBoardBlocks; ++k) {
      const BlockRecord& b = g.blocks[static_cast<size_t>(k)];
      const BlockPlays& plays = g.plays[static_cast<size_t>(p)][static_cast<size_t>(k)];
      quizrules::BlockResult block;
      block.block = k;
      block.record = b.record_number;
      block.answer = b.answer;
      block.outcome = outcome_for(g, p, k);
      block.clues = plays.clues_seen;
      block.points = plays.points;
      switch (block.outcome) {
        case quizrules::BlockOutcome::kWon: ++r.won; break;
        case quizrules::BlockOutcome::kMissed: ++r.missed; break;
        case quizrules::BlockOutcome::kRevealed: ++r.revealed; break;
        case quizrules::BlockOutcome::kNotPlayed: break;
      }
      r.bonus += plays.bonus;
      r.blocks.push_back(block);
    }
    game.players.push_back(r);
  }
  return game;
}

void record_game_result(xbase::TableKit& kit, const quizdata::QuizData& data, const GameState& g, bool finished) {
  if (!finished && !anything_happened(g)) return;
  if (quizrules::results_are_off(data.folder, kit.file_system())) return;
  xbase::FolderLock lock;
  // A folder held by others all that while loses this game's records, not
  // the game; so does one that cannot be locked (a read-only folder), where
  // appends of several programs could not be kept apart.
  if (!lock.acquire(data.folder, kResultsLockWaitMs) || !lock.held()) return;
  // The result is built once the lock is held, so its time stamp is taken after any wait.
  quizrules::append_game_result(kit, data.folder, game_result(data.quizzes, g, finished));
}

}  // namespace play
