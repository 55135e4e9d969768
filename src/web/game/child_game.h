// What a game process does after the fork: it keeps only its own socket,
// answers the WebSocket upgrade, waits for the page's start message and runs
// the game over the link; a stop signal from the server is a hang-up. With
// a resume channel the page is given the game's token, and a dropped page
// may come back within the grace period.
#pragma once

#include "web/game/game_runner.h"
#include "web/game/resume_channel.h"
#include "web/game/websocket_link.h"

namespace web {

struct ResumeSetup {
  int channel = -1;  // the server's end hands over returning pages; -1: no resume
  GameToken token{};
  int grace_seconds = 0;
};

// `activity`, when not null, is the game's record for the server: it says
// when the game starts, each message of its page, and when the page goes and
// comes back. SIGUSR1 ends the game as a stop does, telling its page that it
// made room for another player.
[[noreturn]] void run_child_game(int socket_fd, bool ipv6, const UpgradeRequest& request,
                                 const GameRunner& run_game, const LinkTimes& times, const ResumeSetup& resume,
                                 GameActivity* activity = nullptr);

}  // namespace web
