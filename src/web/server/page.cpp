/*
 * Builds the HTML the server answers a browser with: the game page, from the document linked into
 * the program, and short notices put together from fixed strings around a message. The game page
 * gets its glyph table by replacing a mark in the document. Nothing is kept between calls, so each
 * call builds its page anew.
 */
#include "web/server/page.h"

#include <string_view>

#include "platform/text/cp437.h"

// Written by the build from page/index.html.
extern const char gridwit_page_html[];

namespace web {

namespace {

constexpr std::string_view kGlyphsMark = "__CP437_GLYPHS__";

std::string glyph_table() {
  std::string out = "[";
  for (int b = 0; b < 256; ++b) {
    if (b) out += ',';
    // The cast makes to_string write the glyph's code point as a decimal number, so the entry at
    // index 65, the letter A, reads 65.
    out += std::to_string(static_cast<uint32_t>(text::cp437_glyph(static_cast<uint8_t>(b))));
  }
  return out + "]";
}

}  // namespace

std::string game_page() {
  std::string page = gridwit_page_html;
  const size_t at = page.find(kGlyphsMark);
  // Only the first mark is replaced; a document without one is returned as it stands.
  if (at != std::string::npos) page.replace(at, kGlyphsMark.size(), glyph_table());
  return page;
}

std::string all_games_in_use_page() { return busy_page(kAllGamesInUse); }

// `text` goes into the markup unescaped, so a caller passes words that are already valid HTML.
std::string busy_page(std::string_view text) {
  // In the game page's own colours; it asks again by itself every few
  // seconds, and the game page comes as soon as there is room.
  return std::string(
             "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
             "<meta name=\"color-scheme\" content=\"dark\">"
             "<meta http-equiv=\"refresh\" content=\"") +
         std::to_string(kBusyRetrySeconds) +
         "\"><title>Gridwit</title><link rel=\"icon\" href=\"data:,\"><style>"
         "html,body{margin:0;height:100%}"
         "body{background:#202020;color:#f0f0f0;font:16px/1.4 system-ui,-apple-system,\"Segoe UI\",sans-serif;"
         "display:flex;align-items:center;justify-content:center}"
         "main{background:#f4f4f4;color:#111;border:2px solid #fff;border-radius:6px;padding:1em 1.5em;"
         "text-align:center;max-width:90%;box-shadow:0 4px 24px rgba(0,0,0,.7)}"
         "p{margin:0 0 .8em}p.note{font-size:.9em;margin:0}"
         "</style></head><body><main role=\"alert\"><p>" +
         std::string(text) + "</p><p class=\"note\">Trying again every few seconds.</p></main></body></html>\n";
}

}  // namespace web
