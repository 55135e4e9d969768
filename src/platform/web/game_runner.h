// What a game process runs once its page is there.
#pragma once

#include <functional>

#include "platform/console/message_link.h"

namespace web {

// Runs one game in a child process over `link` and returns the child's exit
// code. `colour` is what the page asked for. The current directory is the
// game's own working folder.
using GameRunner = std::function<int(console::MessageLink& link, bool colour)>;

}  // namespace web
