// The messages between the browser page and a web game (doc/web-protocol.md):
// the page sends its start message and keys; the game sends frames of
// changed cells, tones, printed sheets and its end. Pure encoding, no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/cell_grid.h"

namespace console {

// The longest message the page ever sends.
inline constexpr size_t kLongestPageMessage = 3;

struct PageMessage {
  enum class Kind { kStart, kKey, kBad };
  Kind kind = Kind::kBad;
  bool colour = true;  // kStart
  int key = 0;         // kKey: a code as the game reads keys
};

// Anything that is not exactly a start or a key in a code the game can read
// comes back as kBad.
PageMessage parse_page_message(std::string_view bytes);

// True for a code that key_read could return: 1-255, or an extended key's
// second code shifted left by 8.
bool is_game_key_code(int code);

// The cells and cursor of `now` that differ from `before` as one frame
// message; `before` null means the whole screen. Empty when nothing changed.
std::string encode_frame(const CellGrid* before, const CellGrid& now);

std::string encode_tone(int hz, int ms);
std::string encode_print(std::string_view sheet);
std::string encode_end();

// The page's cursor shape: 0 hidden, 1 underline, 2 half block.
uint8_t cursor_shape_code(const CellGrid& grid);

}  // namespace console
