// gridwit-web's server: HTTP/1.1 for the page, WebSocket for the games, one
// process per game. The server only accepts, answers and counts; it hands
// each game's socket to the game starter (game_starter.h), which forks the
// game, and the game runs there, in a working folder of its own under a
// private temporary folder.
#pragma once

#include <functional>
#include <string>

#include "web/game/game_runner.h"
#include "web/server/game_starter.h"
#include "web/server/route_handler.h"
#include "web/server/server_options.h"

namespace web {

// Listens as `options` say, calls `on_listening` with each address to open
// (one for each of the machine's IPv4 addresses on 0.0.0.0),
// and serves until SIGTERM or SIGINT; then every game ends as on a hang-up
// and the call returns 0. Returns 1 with `error` set when it cannot listen or
// make its temporary folder.
// A `pages` handler, when given, answers every request under its prefix in
// the server's own process, on threads of its own (several at once).
// Games are started by `starter`, launched beforehand; when it dies the
// server says so on standard error and starts another.
int serve_games(const ServerOptions& options, GameStarter& starter,
                const std::function<void(const std::string& address)>& on_listening, std::string& error,
                RouteHandler* pages = nullptr);

}  // namespace web
