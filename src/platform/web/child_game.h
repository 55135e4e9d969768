// What a game process does after the fork: it keeps only its own socket,
// answers the WebSocket upgrade, waits for the page's start message and runs
// the game over the link; a stop signal from the server is a hang-up.
#pragma once

#include "platform/web/game_server.h"
#include "platform/web/websocket_link.h"

namespace web {

[[noreturn]] void run_child_game(int socket_fd, bool ipv6, const UpgradeRequest& request,
                                 const GameRunner& run_game, const LinkTimes& times);

}  // namespace web
