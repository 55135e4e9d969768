#include "play/deal.h"

#include <utility>

#include "play/board.h"
#include "quizdata/item_selection.h"

namespace play {
namespace {

void draw_all_blocks(const Session& s) {
  for (int k = 1; k <= kBoardBlocks; ++k)
    draw_block(s.wk, s.frame.colours, s.game, k, s.frame.colours.attr_board, true);
}

}  // namespace

bool deal_onto_board(const Session& s) {
  draw_all_blocks(s);
  quizdata::Deal deal;
  const quizdata::DealProgress flash = [&s] { busy_flash(s.wk, s.random, s.frame.colours, s.game); };
  if (!quizdata::select_items(s.kit, s.wk, s.random, s.frame.colours, s.data, deal, flash)) return false;
  // Each item onto its block, which starts the game open in the board's
  // colour.
  for (int k = 1; k <= kBoardBlocks; ++k) {
    BlockRecord& b = s.game.blocks[static_cast<size_t>(k)];
    static_cast<quizdata::DealtItem&>(b) = std::move(deal[static_cast<size_t>(k)]);
    b.state = BlockState::kOpen;
    b.attribute = s.frame.colours.attr_board;
  }
  draw_all_blocks(s);
  return true;
}

void busy_flash(screen::WindowKit& wk, console::Random& random, const frame::ColourScheme& colours,
                const GameState& g) {
  if (colours.colour_display == 0) return;
  const int block = random.next() % kBoardBlocks + 1;
  const uint8_t attr = random.next() % 2 == 0 ? 0x30 : 0x50;
  // The block's cells are painted as activating and clearing its window
  // would paint them, without the activation: the blocks never overlap, and
  // draw_block brings each one to the top when the board is drawn again.
  wk.window_paint(g.blocks[static_cast<size_t>(block)].window, attr);
}

}  // namespace play
