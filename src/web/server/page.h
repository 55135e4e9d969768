// The page the server hands to a browser: one HTML document with its style
// and script, built into the program.
#pragma once

#include <string>
#include <string_view>

namespace web {

// The game's page, with the code page 437 glyph table filled in from the
// one the terminal uses.
std::string game_page();

// The short page for a browser when every game is taken.
std::string all_games_in_use_page();
// A short page that says only `text`, in the game page's style, and asks
// again every kBusyRetrySeconds.
std::string busy_page(std::string_view text);
inline constexpr int kBusyRetrySeconds = 5;
inline constexpr const char* kAllGamesInUse = "All games are in use, try again later.";

}  // namespace web
