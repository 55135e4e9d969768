// The message link of one game process: the WebSocket its page opened,
// taken over from the server after the HTTP upgrade request was read. All
// its I/O runs on an io_context of its own, only while the game waits.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <string>

#include "web/game/game_activity.h"
#include "web/game/message_link.h"
#include "web/game/game_stream.h"

namespace web {

using UpgradeRequest = boost::beast::http::request<boost::beast::http::empty_body>;

// An upgrade request as the server wrote it out (operator<<); false when
// the text is not a whole request head.
bool parse_upgrade_request(const std::string& text, UpgradeRequest& request);

// The byte a stop signal writes to the stop pipe: a stop of the server, or
// the game giving way to a new player.
inline constexpr char kStopByte = 1;
inline constexpr char kGiveWayByte = 2;
inline constexpr const char* kServerStopping = "The server is stopping.";
inline constexpr const char* kGaveWay = "The game ended to make room for another player.";
inline constexpr int kGiveWayCloseMs = 100;

struct LinkTimes {
  int handshake_ms = 10'000;
  int start_ms = 5'000;  // the page's start message must come this soon after the upgrade
  int ping_ms = 30'000;  // a page silent this long, pings unanswered, is gone
};

class WebSocketLink : public console::MessageLink {
 public:
  // `socket_fd` is a connected TCP socket of protocol `ipv6` or not, which
  // the link then owns; `stop_fd` becomes readable when the game must end (a
  // stop from outside), `wake_fd` when a waiting receive() should return
  // (another page has come for the game). Neither is the link's to close.
  WebSocketLink(int socket_fd, bool ipv6, int stop_fd, const LinkTimes& times, int wake_fd = -1);
  ~WebSocketLink() override;

  // Answers the upgrade request, naming `subprotocol` when not empty; false
  // when the handshake fails.
  bool accept(const UpgradeRequest& request, const std::string& subprotocol = {});

  void send(std::string message) override;
  std::optional<std::string> receive(int64_t deadline_ms) override;
  bool gone() const override { return socket_lost_ || stopped_ || closed_; }
  void close() override;
  int64_t now_ms() const override;

  // The game is over: the page is told so, what is queued is written, and
  // the socket is closed, all within `ms`.
  void finish(int ms);
  // Ends the connection with a close code and reason of its own, within `ms`.
  void close_with(uint16_t code, const std::string& reason, int ms);

  // The page went away the way a page may come back from: it closed, its
  // connection broke or stopped answering (not a fault of its protocol).
  bool dropped() const { return socket_lost_ && droppable_; }
  bool stopped() const { return stopped_; }
  // Each message of the page but a ping is noted in `activity` from now on.
  void report_to(GameActivity* activity) { activity_ = activity; }
  // The wake descriptor became readable; watching starts again with rewatch().
  bool woken() const { return woken_; }
  void rewatch();

 private:
  void start_read();
  void start_write();
  void watch_stop();
  void watch_wake();
  // Runs I/O until `done()` or the deadline.
  template <typename Done>
  void run_until(int64_t deadline_ms, Done done);
  void close_within(int ms);
  // What the page is told of a stop: the server's, or the game's giving way.
  const char* stop_reason() const { return stop_byte_ == kGiveWayByte ? kGaveWay : kServerStopping; }
  void close_within(int ms, const boost::beast::websocket::close_reason& reason);

  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<GameStream> ws_;
  boost::asio::posix::stream_descriptor stop_;
  boost::asio::posix::stream_descriptor wake_;
  boost::beast::flat_buffer in_buffer_;
  char stop_byte_ = 0;
  GameActivity* activity_ = nullptr;
  std::deque<std::string> in_;
  std::deque<std::string> out_;
  size_t out_bytes_ = 0;
  bool writing_ = false;
  bool socket_lost_ = false;
  bool stopped_ = false;
  bool closed_ = false;
  bool droppable_ = false;
  bool woken_ = false;
};

}  // namespace web
