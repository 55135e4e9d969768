// The games of one quiz, one after the other until Esc on the board, and the
// turns of a game: the block cursor, reveals, and block play.
#include "play/turn_loop.h"

#include "platform/console/keys.h"
#include "play/block_play.h"
#include "play/board.h"
#include "play/board_cursor.h"
#include "play/deal.h"
#include "play/end_game.h"
#include "play/game_results.h"
#include "play/help_screens.h"
#include "study/study_table.h"

namespace play {
namespace {

using console::kKeyDown;
using console::kKeyEnter;
using console::kKeyEsc;
using console::kKeyF1;
using console::kKeyF2;
using console::kKeyLeft;
using console::kKeyRight;
using console::kKeyUp;

// An int, like the key codes it is compared with in the switch.
constexpr int kRevealKey = '?';

// end_game writes the names at these same positions as plain numbers, so a change here must be
// made there too.
constexpr int kNameRow = 1;
constexpr int kPlayer1NameColumn = 3;
constexpr int kPlayer2NameColumn = 62;

// Writes to whichever window is current, so the status window must be activated first.
void write_name(const Session& s, int player, bool blink) {
  const uint8_t attr = player == 1 ? s.frame.colours.attr_player1 : s.frame.colours.attr_player2;
  s.wk.window_set_attribute(blink ? frame::blinking(attr) : attr);
  s.wk.window_write(kNameRow, player == 1 ? kPlayer1NameColumn : kPlayer2NameColumn,
                    s.game.player_name[static_cast<size_t>(player)]);
}

// The name of the player to move blinks in a two-player game; both names are
// written in every turn.
void show_player_to_move(const Session& s) {
  const GameState& g = s.game;
  s.wk.window_activate(s.frame.windows.status_window);
  const int other = g.current_player == 1 ? 2 : 1;
  // The blink shows only with two players. Writing the other name plain removes the blink left
  // from that player's turn.
  write_name(s, g.current_player, g.player_count == 2);
  write_name(s, other, false);
}

void draw_cursor_block(const Session& s) {
  draw_block(s.wk, s.frame.colours, s.game, s.game.cursor_block, s.frame.colours.attr_normal, true);
}

}  // namespace

// Runs one turn: the cursor moves until a key ends the loop, then the chosen block is played if
// that key was Enter. Returns false only for Esc, which quits the quiz.
bool run_block_cursor(const Session& s) {
  GameState& g = s.game;
  int end_key = 0;

  while (end_key == 0) {
    // Kept before the key is handled, so that the block the cursor leaves can be redrawn in its
    // own colour.
    const int remembered = g.cursor_block;
    const int key = s.wk.key_read();
    BlockRecord& b = g.blocks[g.cursor_block];
    switch (key) {
      case kKeyEnter:
        if (b.state == BlockState::kOpen) {
          end_key = key;
        } else {
          beep(s.wk.console());
        }
        break;
      case kKeyEsc:
        end_key = key;
        break;
      case kRevealKey:
      case kKeyF2:
        // A block that is not open is left alone, without a beep.
        if (b.state == BlockState::kOpen) {
          // A reveal uses up the block but not the turn, so the loop goes on.
          b.state = BlockState::kRevealed;
          b.attribute = s.frame.colours.attr_board;
          ++g.blocks_used;
          // Revealing the last block has to end the loop, as no open block is left to choose. The
          // end key is not Enter, so nothing is played, and the function returns true for a
          // finished game.
          if (g.blocks_used >= kBoardBlocks) end_key = key;
        }
        break;
      case kKeyF1:
        show_help(s.wk, s.frame.colours, HelpContext::kBoard);
        break;
      case kKeyUp:
        move_cursor(g, CursorMove::kUp);
        break;
      case kKeyDown:
        move_cursor(g, CursorMove::kDown);
        break;
      case kKeyLeft:
        move_cursor(g, CursorMove::kLeft);
        break;
      case kKeyRight:
        move_cursor(g, CursorMove::kRight);
        break;
      default: {
        // A block pointed at takes the cursor, and an open one is played at
        // once, as with Enter there.
        const int pointed = console::is_point(key)
                                ? block_at_cell(g, console::point_row(key), console::point_column(key))
                                : 0;
        // In this switch, continue goes to the next key of the while loop and skips the redraw
        // below.
        if (pointed == 0) continue;  // ignored, and nothing is redrawn
        move_cursor_to(g, pointed);
        if (g.blocks[pointed].state == BlockState::kOpen) end_key = kKeyEnter;
        break;
      }
    }
    const BlockRecord& left = g.blocks[remembered];
    // The old block is drawn before the cursor. When the cursor has not moved, as after a reveal,
    // both draw the same block and the cursor's colours must come last.
    draw_block(s.wk, s.frame.colours, g, remembered, static_cast<uint8_t>(left.attribute), false);
    draw_cursor_block(s);
  }

  if (end_key == kKeyEnter) {
    // Looked up again, since the cursor may have moved after b was bound inside the loop.
    BlockRecord& b = g.blocks[g.cursor_block];
    // Saved before play_block, which may change the score; note_block_play needs the difference.
    const int16_t score_before = g.score[g.current_player];
    const bool won = play_block(s.kit, s.wk, s.frame, s.data, g) != 0;
    note_block_play(g, score_before, won);
    if (won) {
      // Only a won block is counted here. A missed one leaves blocks_used as it was, so the game
      // can last more than sixteen turns.
      ++g.blocks_used;
      b.attribute = g.current_player == 1 ? s.frame.colours.attr_block_player1
                                          : s.frame.colours.attr_block_player2;
    } else if (g.study_sheet_on &&
               study::record_missed_block(s.kit, s.data.quiz, s.study, g.current_player, b.record_number)) {
      // Counts only misses that were actually recorded, because offer_study_sheet prints nothing
      // while this is 0.
      ++g.study_records_added;
    }
  }
  return end_key != kKeyEsc;
}

// Plays game after game with the same names and options. A full board leads to a new deal; only
// Esc or a failed deal leaves the loop, and both still reach the study sheet offer.
void play_quiz(const Session& s) {
  GameState& g = s.game;
  for (int p = 1; p <= 2; ++p) g.player_name[p] = xbase::strip_trailing_blanks(g.entered_name[p]);
  // Places the score one blank after the name: a three-letter name at column 3 fills 3 to 5, and
  // its score starts at 7. Player 2 works alike from column 62.
  g.score_column[1] = static_cast<int16_t>(g.player_name[1].size() + 4);
  g.score_column[2] = static_cast<int16_t>(g.player_name[2].size() + 63);
  // Reset once per quiz and not per game, so the sheet offered at the end covers the misses of all
  // its games.
  g.study_records_added = 0;

  bool quit = false;
  while (true) {
    g.score[1] = 0;
    g.score[2] = 0;
    g.blocks_used = 0;
    // Block, row and column describe one position and must agree, because move_cursor steps them
    // together without recomputing one from another.
    g.cursor_block = 1;
    g.cursor_row = 1;
    g.cursor_column = 1;
    g.plays = {};
    draw_status_line(s.wk, s.frame, s.data.quizzes, g);
    // Another player's program holds the quiz: back to the menu.
    if (!deal_onto_board(s)) break;
    g.current_player = 1;

    while (g.blocks_used < kBoardBlocks && !quit) {
      show_player_to_move(s);
      draw_cursor_block(s);
      quit = !run_block_cursor(s);
      s.wk.window_activate(s.frame.windows.status_window);
      draw_scores(s.wk, s.frame, g);
      draw_cursor_block(s);
      // Runs after every turn, including the last and one ended by Esc. end_game relies on this:
      // it takes the other player as the one who has just moved. A lone player stays 1.
      g.current_player = g.current_player == 1 && g.player_count == 2 ? 2 : 1;
    }

    end_game(s.wk, s.frame, s.data.quizzes, g);
    // After Esc the board is not full, so the game is recorded as unfinished, and only if
    // something was played or revealed.
    record_game_result(s.kit, s.data, g, g.blocks_used >= kBoardBlocks);
    if (quit) break;
  }
  offer_study_sheet(s);
}

}  // namespace play
