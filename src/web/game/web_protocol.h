// The messages between the browser page and a web game (doc/web-protocol.md):
// the page sends its start message and keys; the game sends frames of
// changed cells, tones, printed sheets and its end. Pure encoding, no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/cell_grid.h"

namespace console {

// The longest message the page ever sends.
inline constexpr size_t kLongestPageMessage = 3;

struct PageMessage {
  enum class Kind { kStart, kKey, kPing, kBad };
  Kind kind = Kind::kBad;
  bool colour = true;  // kStart
  int key = 0;         // kKey: a code as the game reads keys, a point too (keys.h)
};

// Anything that is not exactly a start, a key in a code the game can read, a
// point on a cell of the screen or a ping comes back as kBad. A point comes as a
// kKey of its point code, read with the keys in the order it came.
PageMessage parse_page_message(std::string_view bytes);

// True for a code that key_read could return: 1-255, or an extended key's
// second code shifted left by 8.
bool is_game_key_code(int code);

// The cells and cursor of `now` that differ from `before` as one frame
// message; `before` null means the whole screen. Empty when nothing changed.
std::string encode_frame(const CellGrid* before, const CellGrid& now);

std::string encode_tone(int hz, int ms);
std::string encode_print(std::string_view sheet);
// The end of the game, with the reason the page shows (empty: it just ended).
std::string encode_end(std::string_view reason = {});
// The game's secret token, with which a page that lost its connection takes
// the game back within `grace_seconds`.
std::string encode_resume(const std::array<uint8_t, 16>& token, int grace_seconds);

// The answer to a ping, and the first word to a page that came back: how
// many keys and points the game has taken from its pages so far, so that the
// page knows which of those it sent are still to come.
std::string encode_taken(uint32_t keys_taken);

// What the page shows when the idle limit of `minutes` ends its game.
std::string idle_end_reason(int64_t minutes);

// The page's cursor shape: 0 hidden, 1 underline, 2 half block.
uint8_t cursor_shape_code(const CellGrid& grid);

}  // namespace console
