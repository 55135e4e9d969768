#include "web/game/child_game.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <iterator>

#include "web/game/inherited_descriptors.h"
#include "web/game/resumable_link.h"
#include "web/game/web_protocol.h"
#include "web/game/game_exit.h"

namespace web {

namespace {

// The pipe a stop signal writes to; the link watches its other end.
int g_stop_write_fd = -1;

void on_stop_signal(int sig) {
  const char byte = sig == SIGUSR1 ? kGiveWayByte : kStopByte;
  const int saved = errno;
  [[maybe_unused]] ssize_t n = write(g_stop_write_fd, &byte, 1);
  errno = saved;
}

void take_stop_signals(int write_fd) {
  g_stop_write_fd = write_fd;
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGUSR1}) sigaction(sig, &sa, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGCHLD, &dfl, nullptr);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The page's first message says colour or monochrome; anything else, or
// nothing in time, ends the game before it starts.
bool wait_for_start(WebSocketLink& link, int within_ms, bool& colour) {
  std::optional<std::string> m = link.receive(link.now_ms() + within_ms);
  if (!m) return false;
  const console::PageMessage start = console::parse_page_message(*m);
  if (start.kind != console::PageMessage::Kind::kStart) return false;
  colour = start.colour;
  return true;
}

// The exit code tells the server how the game ended: a game that returned
// normally over a link that was stopped or lost did not end by its menu.
template <typename Link>
int exit_code_of(int code, const Link& link) {
  if (code != 0) return code;
  if (link.stopped()) return kGameExitStopped;
  if (link.gone()) return kGameExitClosed;
  return 0;
}

}  // namespace

void run_child_game(int socket_fd, bool ipv6, const UpgradeRequest& request, const GameRunner& run_game,
                    const LinkTimes& times, const ResumeSetup& resume, GameActivity* activity) {
  int stop_pipe[2];
  if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) _exit(1);
  // The parent's listening socket, its other connections and its own I/O
  // are none of this game's business.
  const int keep[] = {socket_fd, stop_pipe[0], stop_pipe[1], resume.channel};
  close_inherited_descriptors(keep, std::size(keep));
  take_stop_signals(stop_pipe[1]);

  int code = 0;
  auto first = std::make_unique<WebSocketLink>(socket_fd, ipv6, stop_pipe[0], times, resume.channel);
  first->report_to(activity);
  bool colour = true;
  if (!first->accept(request) || !wait_for_start(*first, times.start_ms, colour)) {
    code = kGameExitNotStarted;
    first->finish(2000);
    first.reset();
    _exit(code);
  }
  if (activity != nullptr) activity->set(GamePhase::kPlaying, first->now_ms());
  if (resume.channel < 0) {
    code = exit_code_of(run_game(*first, colour), *first);
    first->finish(2000);
  } else {
    first->send(console::encode_resume(resume.token, resume.grace_seconds));
    ResumableLink link(std::move(first), stop_pipe[0], resume.channel, resume.token, times,
                       resume.grace_seconds * 1000, activity);
    code = exit_code_of(run_game(link, colour), link);
    link.refuse_new_pages();
    link.finish(2000);
  }
  first.reset();
  _exit(code);
}

}  // namespace web
