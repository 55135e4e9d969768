#include "play/deal.h"

#include <utility>

#include "play/board.h"
#include "quizdata/item_selection.h"

namespace {

void draw_all_blocks(ProgramState& s) {
  for (int k = 1; k <= kBoardBlocks; ++k) draw_block(s, k, s.frame.colours.attr_board, true);
}

}  // namespace

bool deal_onto_board(ProgramState& s) {
  draw_all_blocks(s);
  quizdata::Deal deal;
  if (!quizdata::select_items(s.kit, s.wk, s.random, s.frame.colours, s.data, deal, [&s] { busy_flash(s); }))
    return false;
  for (int k = 1; k <= kBoardBlocks; ++k) {
    BlockRecord& b = s.game.blocks[k];
    static_cast<quizdata::DealtItem&>(b) = std::move(deal[static_cast<size_t>(k)]);
    b.state = BlockState::kOpen;
    b.attribute = s.frame.colours.attr_board;
  }
  draw_all_blocks(s);
  return true;
}

void busy_flash(ProgramState& s) {
  if (s.frame.colours.colour_display == 0) return;
  const int block = s.random.next() % kBoardBlocks + 1;
  const uint8_t attr = s.random.next() % 2 == 0 ? 0x30 : 0x50;
  // The block's cells are painted as activating and clearing its window
  // would paint them, without the activation: the blocks never overlap, and
  // draw_block brings each one to the top when the board is drawn again.
  s.wk.window_paint(s.game.blocks[block].window, attr);
}
