// What a game process runs: the server side hands it a link to the page and
// knows nothing else of the game.
#pragma once

#include <functional>

#include "web/game/message_link.h"

namespace web {

// Runs one game in a child process over `link` and returns the child's exit
// code. `colour` is what the page asked for. The current directory is the
// game's own working folder.
using GameRunner = std::function<int(console::MessageLink& link, bool colour)>;

}  // namespace web
