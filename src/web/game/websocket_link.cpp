#include "web/game/websocket_link.h"

#include <boost/asio/read.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>

#include "platform/console/local_clock.h"
#include "web/game/web_protocol.h"

namespace web {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// A page that takes no more than this many bytes of frames is too slow to
// play with; its game ends as on a hang-up.
constexpr size_t kLongestBacklog = 4 << 20;

}  // namespace

// Read errors after which the same page may come back: it closed, the
// connection broke, or it stopped answering pings.
bool is_drop(const beast::error_code& ec) {
  return ec == websocket::error::closed || ec == net::error::eof || ec == net::error::connection_reset ||
         ec == net::error::broken_pipe || ec == net::error::connection_aborted || ec == beast::error::timeout ||
         ec == net::error::timed_out || ec == net::error::network_unreachable || ec == net::error::host_unreachable;
}

bool parse_upgrade_request(const std::string& text, UpgradeRequest& request) {
  beast::http::request_parser<beast::http::empty_body> parser;
  beast::error_code ec;
  parser.put(net::buffer(text), ec);
  if (ec || !parser.is_header_done()) return false;
  request = parser.release();
  return true;
}

WebSocketLink::WebSocketLink(int socket_fd, bool ipv6, int stop_fd, const LinkTimes& times, int wake_fd)
    : ws_(ioc_), stop_(ioc_), wake_(ioc_) {
  beast::get_lowest_layer(ws_).socket().assign(ipv6 ? tcp::v6() : tcp::v4(), socket_fd);
  // A frame goes out at once, even right after another one: left to Nagle's
  // algorithm, a second small message waits for the page's delayed ACK
  // (some 40 ms) before it leaves.
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
  websocket::stream_base::timeout timeout;
  timeout.handshake_timeout = std::chrono::milliseconds(times.handshake_ms);
  timeout.idle_timeout = std::chrono::milliseconds(times.ping_ms);
  timeout.keep_alive_pings = true;
  ws_.set_option(timeout);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& res) { res.set(beast::http::field::server, "gridwit-web"); }));
  ws_.read_message_max(console::kLongestPageMessage);
  ws_.auto_fragment(false);
  ws_.binary(true);
  if (stop_fd >= 0) {
    stop_.assign(stop_fd);
    watch_stop();
  }
  if (wake_fd >= 0) {
    wake_.assign(wake_fd);
    watch_wake();
  }
}

WebSocketLink::~WebSocketLink() {
  // The stop and wake descriptors outlive the link.
  beast::error_code ignored;
  if (stop_.is_open()) {
    stop_.cancel(ignored);
    stop_.release();
  }
  if (wake_.is_open()) {
    wake_.cancel(ignored);
    wake_.release();
  }
}

int64_t WebSocketLink::now_ms() const { return console::monotonic_ms(); }

template <typename Done>
void WebSocketLink::run_until(int64_t deadline_ms, Done done) {
  for (;;) {
    if (done()) return;
    const int64_t now = now_ms();
    if (ioc_.stopped()) ioc_.restart();
    if (now >= deadline_ms) {
      ioc_.poll();
      return;
    }
    if (ioc_.run_one_for(std::chrono::milliseconds(deadline_ms - now)) == 0 && ioc_.stopped()) {
      // Nothing left to wait on: the socket and the stop watch are done.
      return;
    }
  }
}

void WebSocketLink::watch_stop() {
  stop_.async_read_some(net::buffer(&stop_byte_, 1), [this](beast::error_code ec, size_t) {
    if (ec == net::error::operation_aborted) return;
    stopped_ = true;
  });
}

void WebSocketLink::watch_wake() {
  wake_.async_wait(net::posix::stream_descriptor::wait_read, [this](beast::error_code ec) {
    if (ec == net::error::operation_aborted) return;
    woken_ = true;
  });
}

void WebSocketLink::rewatch() {
  if (!woken_ || !wake_.is_open()) return;
  woken_ = false;
  watch_wake();
}

bool WebSocketLink::accept(const UpgradeRequest& request, const std::string& subprotocol) {
  ws_.set_option(websocket::stream_base::decorator([subprotocol](websocket::response_type& res) {
    res.set(beast::http::field::server, "gridwit-web");
    if (!subprotocol.empty()) res.set(beast::http::field::sec_websocket_protocol, subprotocol);
  }));
  bool done = false;
  beast::error_code result;
  ws_.async_accept(request, [&](beast::error_code ec) {
    result = ec;
    done = true;
  });
  run_until(now_ms() + 60'000, [&] { return done || stopped_; });
  if (!done || result) {
    socket_lost_ = true;
    return false;
  }
  start_read();
  return true;
}

void WebSocketLink::start_read() {
  ws_.async_read(in_buffer_, [this](beast::error_code ec, size_t) {
    if (ec) {
      if (ec != net::error::operation_aborted) droppable_ = droppable_ || is_drop(ec);
      socket_lost_ = true;
      return;
    }
    // A text message is nothing the page sends: it goes on as an empty
    // message, which the console refuses.
    in_.push_back(ws_.got_binary() ? beast::buffers_to_string(in_buffer_.data()) : std::string());
    // A ping is not play: only a key (or the start) counts.
    if (activity_ != nullptr && console::parse_page_message(in_.back()).kind != console::PageMessage::Kind::kPing) {
      activity_->touched(now_ms());
    }
    in_buffer_.consume(in_buffer_.size());
    start_read();
  });
}

void WebSocketLink::send(std::string message) {
  if (socket_lost_ || closed_) return;
  out_bytes_ += message.size();
  out_.push_back(std::move(message));
  if (out_bytes_ > kLongestBacklog) {
    socket_lost_ = true;
    beast::get_lowest_layer(ws_).socket().close();
    return;
  }
  start_write();
  // Whatever can go at once goes now, so a frame does not wait for the
  // game's next look at the page.
  ioc_.poll();
}

void WebSocketLink::start_write() {
  if (writing_ || out_.empty() || socket_lost_) return;
  writing_ = true;
  ws_.async_write(net::buffer(out_.front()), [this](beast::error_code ec, size_t) {
    writing_ = false;
    if (ec) {
      droppable_ = droppable_ || is_drop(ec);
      socket_lost_ = true;
      return;
    }
    out_bytes_ -= out_.front().size();
    out_.pop_front();
    start_write();
  });
}

std::optional<std::string> WebSocketLink::receive(int64_t deadline_ms) {
  run_until(deadline_ms, [this] { return !in_.empty() || gone() || woken_; });
  if (in_.empty()) return std::nullopt;
  std::string m = std::move(in_.front());
  in_.pop_front();
  return m;
}

void WebSocketLink::close_within(int ms) {
  close_within(ms, stopped_ ? websocket::close_reason(websocket::close_code::going_away, stop_reason())
                            : websocket::close_reason(websocket::close_code::normal));
}

void WebSocketLink::close_with(uint16_t code, const std::string& reason, int ms) {
  closed_ = true;
  websocket::close_reason why(code);
  why.reason = reason;
  close_within(ms, why);
}

void WebSocketLink::close_within(int ms, const websocket::close_reason& reason) {
  const int64_t deadline = now_ms() + ms;
  run_until(deadline, [this] { return out_.empty() || socket_lost_; });
  if (!socket_lost_) {
    bool done = false;
    ws_.async_close(reason, [&](beast::error_code) { done = true; });
    run_until(deadline, [&] { return done || socket_lost_; });
  }
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws_).socket().close(ignored);
  socket_lost_ = true;
}

void WebSocketLink::close() {
  if (closed_) return;
  closed_ = true;
  close_within(1000);
}

void WebSocketLink::finish(int ms) {
  // A game that gives way does not wait long for a page that may never
  // answer: its place is wanted.
  if (stopped_ && stop_byte_ == kGiveWayByte) ms = std::min(ms, kGiveWayCloseMs);
  if (!socket_lost_ && !closed_) {
    out_.push_back(stopped_ ? console::encode_end(stop_reason()) : console::encode_end());
    start_write();
  }
  closed_ = true;
  close_within(ms);
}

}  // namespace web
