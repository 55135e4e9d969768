/*
 * Builds HTML pages as strings: the game page with a table of 256 glyph codes put in at its mark,
 * and a bare notice page around a given text.
 */
#include "platform/web/page.h"

#include <string_view>

#include "platform/text/cp437.h"

// Written by the build from page/index.html.
extern const char gridwit_page_html[];

namespace web {

namespace {

constexpr std::string_view kGlyphsMark = "__CP437_GLYPHS__";

// Entry b of the array holds the code point of byte b, so a reader can index it by byte value.
std::string glyph_table() {
  std::string out = "[";
  for (int b = 0; b < 256; ++b) {
    if (b) out += ',';
    out += std::to_string(static_cast<uint32_t>(text::cp437_glyph(static_cast<uint8_t>(b))));
  }
  return out + "]";
}

}  // namespace

std::string game_page() {
  std::string page = gridwit_page_html;
  const size_t at = page.find(kGlyphsMark);
  // Just the first mark is replaced; a page without it is returned unchanged.
  if (at != std::string::npos) page.replace(at, kGlyphsMark.size(), glyph_table());
  return page;
}

std::string all_games_in_use_page() { return busy_page(kAllGamesInUse); }

std::string busy_page(std::string_view text) {
  return std::string("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                     "<title>Gridwit</title></head><body><p>") +
         std::string(text) + "</p></body></html>\n";
}

}  // namespace web
