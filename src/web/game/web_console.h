// The console in a browser page, over a message link: frames of changed
// cells out, the page's keys in, tones sent to the page and waited for as on
// the terminal. The page's going away, a message it should not send, the
// idle limit and a stop from outside are a hang-up.
#pragma once

#include <functional>
#include <memory>

#include "platform/console/console.h"
#include "web/game/message_link.h"

namespace console {

struct WebConsoleOptions {
  bool colour = true;        // as the page asked in its start message
  int64_t idle_limit_ms = 30 * 60 * 1000;  // no key for this long ends the game
  std::function<void()> on_idle;  // called when the idle limit ends the game
};

std::unique_ptr<Console> make_web_console(MessageLink& link, const WebConsoleOptions& options);

}  // namespace console
