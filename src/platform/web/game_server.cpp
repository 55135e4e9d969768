/*
 * Serves the game page over HTTP and turns each accepted WebSocket upgrade into a game process of
 * its own. One thread runs one io_context: Server accepts connections, an HttpSession reads
 * request heads and answers them, and an upgrade passes the session's socket to a child, after
 * which the session ends here. Sessions are kept alive by the handlers of their pending
 * operations, while Server holds plain pointers to them, so a session has to call forget as it
 * ends. SIGCHLD reports ended games; SIGTERM or SIGINT starts a stop that finishes when no game is
 * left.
 */
#include "platform/web/game_server.h"

#include <signal.h>
#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "platform/web/child_game.h"
#include "platform/web/game_processes.h"
#include "platform/web/page.h"
#include "platform/web/request_rules.h"
#include "platform/web/served_addresses.h"

namespace web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// The result points into the request's own storage, so it must not be used after the parser is
// replaced.
std::string_view view(beast::string_view s) { return std::string_view(s.data(), s.size()); }

// Limits against slow and endless requests: a request's head must come
// whole within the read time, and the server holds at most so many
// connections that are not games.
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr size_t kLongestHeader = 8 * 1024;
constexpr size_t kMostWaitingConnections = 256;
// After a stop, games that have not ended in this time are killed.
constexpr auto kStopGrace = std::chrono::seconds(20);

class Server;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {}
  // read_request calls shared_from_this, so the session must already be owned by a shared_ptr.
  void start() { read_request(); }
  void stop() {
    beast::error_code ignored;
    stream_.socket().close(ignored);
  }

 private:
  void read_request();
  void on_request(beast::error_code ec);
  void respond(http::status status, std::string body, const char* content_type);
  void refuse_game_all_in_use();

  beast::tcp_stream stream_;
  Server& server_;
  // Kept between requests, because a read may take in bytes of the next request along with the
  // current one.
  beast::flat_buffer buffer_;
  // A parser takes one message only, so read_request builds a new one each time. That also ends
  // the life of the previous request.
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::shared_ptr<websocket::stream<beast::tcp_stream>> refusal_;
};

class Server {
 public:
  Server(const ServerOptions& options, const GameRunner& run_game)
      : options_(options), run_game_(run_game), acceptor_(ioc_), signals_(ioc_), stop_timer_(ioc_) {}

  bool listen(std::string& error, std::vector<std::string>& addresses);
  int run();

  bool stopping() const { return stopping_; }
  bool games_full() const { return games_.count() >= static_cast<size_t>(options_.games); }
  const std::string& page() const { return page_; }
  void forget(HttpSession* session) { sessions_.erase(session); }
  // Hands the socket of an accepted upgrade request to a new game process.
  void start_game(tcp::socket& socket, const UpgradeRequest& request);

 private:
  void accept();
  void watch_signals();
  void begin_stop();
  void finish_if_done();

  ServerOptions options_;
  GameRunner run_game_;
  // Declared before the acceptor, signal set and timer, which are built on it and must be
  // destroyed before it.
  net::io_context ioc_;
  tcp::acceptor acceptor_;
  net::signal_set signals_;
  net::steady_timer stop_timer_;
  GameProcesses games_;
  std::set<HttpSession*> sessions_;
  std::string page_ = game_page();
  bool stopping_ = false;
  friend class HttpSession;
};

// Headers every answer carries: nothing of the page may come from elsewhere,
// be framed by another site or be kept.
template <typename Response>
void set_safe_headers(Response& res) {
  res.set(http::field::server, "gridwit-web");
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("Referrer-Policy", "no-referrer");
  // Everything starts forbidden and is opened singly: inline script and style, data: images, and
  // connections back to this server, which the game's WebSocket needs. A page that begins to load
  // anything else needs its source added here.
  res.set("Content-Security-Policy",
          "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
          "connect-src 'self'; img-src data:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
}

void HttpSession::read_request() {
  parser_.emplace();
  parser_->header_limit(kLongestHeader);
  // A request that brings a body fails in the read and ends in the error branch of on_request.
  parser_->body_limit(0);
  // One deadline for the whole head, not for each piece of it. It also ends a kept connection on
  // which no further request arrives in time.
  stream_.expires_after(kRequestTime);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, size_t) { self->on_request(ec); });
}

void HttpSession::respond(http::status status, std::string body, const char* content_type) {
  const UpgradeRequest& req = parser_->get();
  // Shared because async_write only refers to the response, which must live until the write has
  // finished; the handler holds it.
  auto res = std::make_shared<http::response<http::string_body>>(status, req.version());
  set_safe_headers(*res);
  res->set(http::field::content_type, content_type);
  const bool head = req.method() == http::verb::head;
  const size_t length = body.size();
  if (!head) res->body() = std::move(body);
  res->prepare_payload();
  // A HEAD answer has no body but tells the length a GET would have. prepare_payload has just set
  // the length from the empty body, so it is put right afterwards: HEAD on an unknown path gives
  // 10, the size of "Not Found\n".
  if (head) res->content_length(length);
  // Only a 200 answer keeps the connection; after any other status, or during a stop, it is closed
  // once written.
  const bool keep = req.keep_alive() && status == http::status::ok && !server_.stopping();
  res->keep_alive(keep);
  stream_.expires_after(kRequestTime);
  http::async_write(stream_, *res, [self = shared_from_this(), res, keep](beast::error_code ec, size_t) {
    if (ec || !keep) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      self->stream_.socket().close(ignored);
      self->server_.forget(self.get());
      return;
    }
    self->read_request();
  });
}

void HttpSession::refuse_game_all_in_use() {
  // A page can read the reason of a close, not the status of a refused
  // handshake: the game is accepted and at once closed.
  refusal_ = std::make_shared<websocket::stream<beast::tcp_stream>>(std::move(stream_));
  // The connection has moved into refusal_, so the deadline is set there. It is not renewed, so
  // handshake and close share the one period.
  beast::get_lowest_layer(*refusal_).expires_after(kRequestTime);
  auto ws = refusal_;
  auto self = shared_from_this();
  // The upgrade request has already been read from the socket, so it is handed over instead of
  // being read again.
  ws->async_accept(parser_->get(), [self, ws](beast::error_code ec) {
    if (ec) {
      self->server_.forget(self.get());
      return;
    }
    ws->async_close(websocket::close_reason(websocket::close_code::try_again_later, kAllGamesInUse),
                    [self, ws](beast::error_code) { self->server_.forget(self.get()); });
  });
}

void HttpSession::on_request(beast::error_code ec) {
  if (ec) {
    // A malformed, oversized, slow or dropped request: the connection ends
    // without another word.
    stop();
    server_.forget(this);
    return;
  }
  const UpgradeRequest& req = parser_->get();
  const std::string_view path = target_path(view(req.target()));
  const bool get = req.method() == http::verb::get;
  const bool head = req.method() == http::verb::head;
  if (path == kGamePath && websocket::is_upgrade(req)) {
    // Browsers let a page of any site open a WebSocket to any host but send that page's origin
    // along, so it is compared with the host here. This comes before the tests for a stop and for
    // free games: a foreign page gets 403 in either case.
    if (!get || !origin_matches_host(view(req[http::field::origin]), view(req[http::field::host]))) {
      respond(http::status::forbidden, "Forbidden\n", "text/plain; charset=utf-8");
    } else if (server_.stopping()) {
      respond(http::status::service_unavailable, "The server is stopping.\n", "text/plain; charset=utf-8");
    } else if (server_.games_full()) {
      refuse_game_all_in_use();
    } else {
      // Clears the read deadline of this stream before its socket goes to the game.
      stream_.expires_never();
      server_.start_game(stream_.socket(), req);
      // Closes this process's descriptor only. The child got its own copy in the fork, so the
      // connection stays open; a shutdown() here would end it for the child too.
      stop();
      server_.forget(this);
    }
    return;
  }
  if (path == kPagePath || path == kGamePath) {
    if (!get && !head) {
      respond(http::status::method_not_allowed, "Method Not Allowed\n", "text/plain; charset=utf-8");
    } else if (path == kGamePath) {
      respond(http::status::upgrade_required, "Upgrade Required\n", "text/plain; charset=utf-8");
    } else if (server_.games_full()) {
      // The same page address answers 503 while all games are taken, which also closes the
      // connection, so a reload starts afresh.
      respond(http::status::service_unavailable, all_games_in_use_page(), "text/html; charset=utf-8");
    } else {
      respond(http::status::ok, server_.page(), "text/html; charset=utf-8");
    }
    return;
  }
  respond(http::status::not_found, "Not Found\n", "text/plain; charset=utf-8");
}

// Lifts the soft limit to the hard one, which needs no privilege. If that fails the server runs on
// with the limit it has. Child processes inherit the result.
void raise_open_file_limit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

bool Server::listen(std::string& error, std::vector<std::string>& addresses) {
  if (!games_.make_root(error)) return false;
  beast::error_code ec;
  const net::ip::address ip = net::ip::make_address(options_.host, ec);
  tcp::endpoint endpoint;
  // The host is not a literal address, so it is looked up as a name, and only the first result is
  // used.
  if (ec) {
    tcp::resolver resolver(ioc_);
    auto results = resolver.resolve(options_.host, std::to_string(options_.port), ec);
    if (ec || results.empty()) {
      error = "cannot find the address " + options_.host;
      return false;
    }
    endpoint = results.begin()->endpoint();
  } else {
    endpoint = tcp::endpoint(ip, options_.port);
  }
  acceptor_.open(endpoint.protocol(), ec);
  // Each step runs only if those before it succeeded, so ec still holds the first failure for the
  // message below. reuse_address lets a restarted server bind while old connections on the port
  // are still timing out.
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " + ec.message();
    return false;
  }
  // The port is asked of the socket and not taken from the options: with port 0 the system picks a
  // free one, and this is the number to show.
  addresses = served_addresses(options_.host, acceptor_.local_endpoint().port(), machine_ipv4_addresses());
  return true;
}

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    // Closing the acceptor in begin_stop completes this wait with an error. Testing stopping_
    // first keeps that from starting a retry.
    if (stopping_) return;
    if (ec) {
      // Out of file descriptors and the like: try again shortly.
      auto retry = std::make_shared<net::steady_timer>(ioc_, std::chrono::milliseconds(50));
      // The handler holds the timer, which would otherwise be destroyed, and its wait cancelled,
      // on leaving this block. The pause keeps a lasting error from turning the loop into a busy
      // one.
      retry->async_wait([this, retry](beast::error_code) {
        if (!stopping_) accept();
      });
      return;
    }
    // Over the limit the new socket is closed as the handler returns, without an answer, and
    // accepting goes on.
    if (sessions_.size() < kMostWaitingConnections) {
      auto session = std::make_shared<HttpSession>(std::move(socket), *this);
      sessions_.insert(session.get());
      session->start();
    }
    accept();
  });
}

void Server::start_game(tcp::socket& socket, const UpgradeRequest& request) {
  const int fd = socket.native_handle();
  const bool ipv6 = socket.local_endpoint().address().is_v6();
  const GameRunner& run = run_game_;
  LinkTimes times;
  // run_child_game does not return, so the child never comes back into the server's event loop.
  games_.start([&](const std::string&) { run_child_game(fd, ipv6, request, run, times); });
}

void Server::watch_signals() {
  // One wait delivers one signal, so the handler sets up the next wait itself. Signals of one kind
  // can merge while pending, so nothing is counted here: finish_if_done asks games_ how many are
  // left.
  signals_.async_wait([this](beast::error_code ec, int sig) {
    if (ec) return;
    if (sig == SIGCHLD) {
      games_.reap();
      finish_if_done();
    } else {
      begin_stop();
    }
    watch_signals();
  });
}

void Server::begin_stop() {
  if (stopping_) return;
  // Set before anything is closed, because the accept handler and its retry timer look at it. A
  // second stop signal returns above and does not restart the grace period.
  stopping_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  // Sessions forget themselves as they end; copy first.
  std::set<HttpSession*> waiting = sessions_;
  for (HttpSession* s : waiting) s->stop();
  games_.signal_all(SIGTERM);
  stop_timer_.expires_after(kStopGrace);
  stop_timer_.async_wait([this](beast::error_code ec) {
    // A cancelled timer reports an error and kills nothing. The ends of killed games arrive as
    // SIGCHLD like any others and finish the stop.
    if (!ec) games_.signal_all(SIGKILL);
  });
  // With no game running no SIGCHLD would come to finish the stop, so it is checked at once.
  finish_if_done();
}

void Server::finish_if_done() {
  // The signal wait is always pending, so run() would not return by itself; it has to be stopped.
  if (stopping_ && games_.count() == 0) ioc_.stop();
}

int Server::run() {
  signals_.add(SIGTERM);
  signals_.add(SIGINT);
  signals_.add(SIGCHLD);
  // Signals are watched before the first connection is accepted, so the end of the first game is
  // already noticed.
  watch_signals();
  accept();
  ioc_.run();
  return 0;
}

}  // namespace

int serve_games(const ServerOptions& options, const GameRunner& run_game,
                const std::function<void(const std::string& address)>& on_listening, std::string& error) {
  // Writing to a connection that the other side has closed then gives an error in the handler
  // instead of ending the whole server.
  signal(SIGPIPE, SIG_IGN);
  raise_open_file_limit();
  Server server(options, run_game);
  std::vector<std::string> addresses;
  if (!server.listen(error, addresses)) return 1;
  // The socket is already listening, so a browser that follows an address at once waits in the
  // system's queue until run() accepts it.
  for (const std::string& address : addresses) on_listening(address);
  return server.run();
}

}  // namespace web
