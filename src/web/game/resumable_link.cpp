/*
 * Puts a replaceable WebSocketLink behind one lasting link, so that the game's calls carry on
 * across connections. While a page is there, receive passes on its messages; once the connection
 * drops, it waits on the stop pipe and the hand-over channel instead. take_new_page puts a
 * returning page in place from either state. Three flags, closed_, stopped_ and expired_, each end
 * the link for good, and nothing here clears them.
 */
#include "web/game/resumable_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <cerrno>
#include <climits>

#include "platform/console/local_clock.h"
#include "web/game/wire_codes.h"

namespace web {

namespace http = boost::beast::http;

namespace {

// Sheets printed while the page is away, kept for it; more are dropped.
constexpr size_t kMostHeldSheets = 8;
// Time the page that is replaced gets to hear why.
constexpr int kReplacedCloseMs = 500;

bool is_ipv6_socket(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  return address.ss_family == AF_INET6;
}

}  // namespace

ResumableLink::ResumableLink(std::unique_ptr<WebSocketLink> first, int stop_fd, int channel,
                             const GameToken& token, const LinkTimes& times, int grace_ms, GameActivity* activity)
    : link_(std::move(first)), stop_fd_(stop_fd), channel_(channel), token_(token), times_(times),
      grace_ms_(grace_ms), activity_(activity) {}

int64_t ResumableLink::now_ms() const { return console::monotonic_ms(); }

// While the page is away everything but printed sheets is dropped: the returning page gets the
// whole screen anew, but a sheet could not be had again that way.
void ResumableLink::send(std::string message) {
  if (gone()) return;
  if (link_) {
    link_->send(std::move(message));
  } else if (!message.empty() && message[0] == console::wire::kPrint && held_.size() < kMostHeldSheets) {
    held_.push_back(std::move(message));
  }
}

void ResumableLink::page_went_away() {
  link_.reset();
  // The end of the grace period is set once per absence. With 60000 ms of grace, a page lost at
  // 1000 has until 61000, and a failed return at 50000 does not move that.
  if (away_until_ < 0) away_until_ = now_ms() + grace_ms_;
  if (activity_ != nullptr) activity_->set(GamePhase::kAway, now_ms());
}

bool ResumableLink::take_new_page() {
  int fd = -1;
  std::string text;
  if (!receive_connection(channel_, fd, text)) return false;
  UpgradeRequest request;
  GameToken token{};
  std::string offered;
  if (!parse_upgrade_request(text, request) ||
      !find_resume_token(std::string_view(request[http::field::sec_websocket_protocol].data(),
                                          request[http::field::sec_websocket_protocol].size()),
                         token, offered) ||
      !same_token(token, token_)) {
    ::close(fd);
    // A refused connection changes nothing: the present page, if there is one, keeps the game, and
    // pages_ stays as it was.
    return link_ != nullptr;
  }
  // The page that had the game, if it is still there, hears where it went.
  if (link_) {
    link_->close_with(kCloseTakenElsewhere, kTakenElsewhere, kReplacedCloseMs);
    // The old page is let go before the new one is accepted, so if that fails the game is simply
    // away, with its grace period running.
    page_went_away();
  }
  auto next = std::make_unique<WebSocketLink>(fd, is_ipv6_socket(fd), stop_fd_, times_, channel_);
  if (!next->accept(request, offered)) {
    if (next->stopped()) stopped_ = true;
    return false;
  }
  link_ = std::move(next);
  link_->report_to(activity_);
  if (activity_ != nullptr) activity_->set(GamePhase::kPlaying, now_ms());
  away_until_ = -1;
  ++pages_;
  // Sent only after link_ is the new page's, in the order they were printed.
  for (std::string& m : held_) link_->send(std::move(m));
  held_.clear();
  return true;
}

std::optional<std::string> ResumableLink::receive(int64_t deadline_ms) {
  for (;;) {
    if (gone()) return std::nullopt;
    if (link_) {
      std::optional<std::string> m = link_->receive(deadline_ms);
      if (m) return m;
      // A stop is looked at before a wake or a lost connection, so that stopped() is set and
      // exit_code_of reports a stop, not a closed page.
      if (link_->stopped()) {
        stopped_ = true;
        return std::nullopt;
      }
      if (link_->woken()) {
        link_->rewatch();
        // A page came back: the caller shows it the screen.
        if (take_new_page()) return std::nullopt;
        continue;
      }
      if (!link_->gone()) return std::nullopt;  // the deadline
      if (!link_->dropped()) {
        closed_ = true;  // a fault of the page: a hang-up
        return std::nullopt;
      }
      page_went_away();
      continue;
    }
    const int64_t now = now_ms();
    if (now >= away_until_) {
      expired_ = true;
      return std::nullopt;
    }
    const int64_t until = std::min(deadline_ms, away_until_);
    pollfd watch[2] = {{stop_fd_, POLLIN, 0}, {channel_, POLLIN, 0}};
    // Waits for the nearer of the two limits: at 5000, with a deadline of 5200 and grace until
    // 5100, it is 100 ms. A deadline already past gives 0, which still picks up what is waiting.
    const int wait = static_cast<int>(std::clamp<int64_t>(until - now, 0, INT_MAX));
    const int n = poll(watch, 2, wait);
    // An interrupted poll leaves both revents at 0 and falls through to the deadline check.
    if (n < 0 && errno != EINTR) {
      expired_ = true;
      return std::nullopt;
    }
    if ((watch[0].revents & POLLIN) != 0) {
      stopped_ = true;
      return std::nullopt;
    }
    if ((watch[1].revents & POLLIN) != 0) {
      if (take_new_page()) return std::nullopt;
    } else if ((watch[1].revents & (POLLHUP | POLLERR)) != 0) {
      // The server is gone: nobody can come back.
      expired_ = true;
      return std::nullopt;
    }
    if (now_ms() >= deadline_ms) return std::nullopt;
  }
}

void ResumableLink::close() {
  if (link_) link_->close();
  closed_ = true;
}

void ResumableLink::refuse_new_pages() {
  // Reading is shut before the queue is emptied, so no hand-over can slip in after the last one is
  // read. Messages already queued can still be read; after them the channel reads as ended, which
  // stops the loop.
  shutdown(channel_, SHUT_RD);
  int fd = -1;
  std::string text;
  while (receive_connection(channel_, fd, text)) {
    UpgradeRequest request;
    GameToken token{};
    std::string offered;
    if (!parse_upgrade_request(text, request) ||
        !find_resume_token(std::string_view(request[http::field::sec_websocket_protocol].data(),
                                            request[http::field::sec_websocket_protocol].size()),
                           token, offered)) {
      ::close(fd);
      continue;
    }
    WebSocketLink page(fd, is_ipv6_socket(fd), stop_fd_, times_);
    if (page.accept(request, offered)) page.close_with(kCloseNoSuchGame, kNoSuchGame, kReplacedCloseMs);
  }
}

// From here gone() is true, so the caller must take the exit code first, as run_child_game does;
// otherwise a game left by its menu would count as closed.
void ResumableLink::finish(int ms) {
  if (link_) link_->finish(ms);
  closed_ = true;
}

}  // namespace web
