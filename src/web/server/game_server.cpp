#include "web/server/game_server.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <cctype>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <set>
#include <vector>

#include "web/game/game_stream.h"
#include "web/game/resume_channel.h"
#include "web/game/websocket_link.h"
#include "web/server/address_limits.h"
#include "web/server/game_processes.h"
#include "web/server/page.h"
#include "web/server/page_policy.h"
#include "web/server/request_head.h"
#include "web/server/request_origin.h"
#include "web/server/request_rules.h"
#include "web/server/served_addresses.h"
#include "web/server/starter_channel.h"

namespace web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

std::string_view view(beast::string_view s) { return std::string_view(s.data(), s.size()); }

// Limits against slow and endless requests: a request's head must come
// whole within the read time, and the server holds at most so many
// connections that are not games; while it holds that many it accepts no
// more, and the next ones wait in the listen queue (a class that connects
// at once is served in turn, not dropped). A connection over its address's
// share is held only to be told so, briefly and in a small pool of its own.
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr auto kRefusalTime = std::chrono::seconds(2);
constexpr size_t kMostWaitingConnections = 256;
constexpr size_t kMostRefusals = 64;
// What one connection may hold of what it was sent before it is handed on:
// a head, or a part of a body on its way to the body's parser.
constexpr size_t kMostBufferedBytes = 64 * 1024;
// After an answer to a request whose body was not read (too large), the
// rest of the body is read and dropped for this long, or up to this much.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr size_t kMostLingeringBytes = 8 * 1024 * 1024;
// After a stop, games that have not ended in this time are killed.
constexpr auto kStopGrace = std::chrono::seconds(20);
// A game starter that died is replaced at once, and then at most once in
// this time.
constexpr auto kStarterRestartPause = std::chrono::seconds(1);
// The page handler's requests are answered on threads of their own, so that
// one waiting for the data folder's lock (a publish, up to 2.5 s) holds up
// neither the accept loop nor the games; this many at once.
constexpr size_t kHandlerThreads = 4;

constexpr const char* kPlainText = "text/plain; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";

class Server;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // `peer` is the connection's remote address; `counted` when it counts
  // against that address's share, `over_share` when it is only to be told
  // that the address has no share left.
  HttpSession(tcp::socket socket, Server& server, std::string peer, bool from_proxy, bool counted,
              bool over_share)
      : stream_(std::move(socket)),
        server_(server),
        peer_(std::move(peer)),
        from_proxy_(from_proxy),
        counted_(counted),
        over_share_(over_share) {}
  // However a session ends, even by an exception out of one of its
  // handlers, the server stops counting it.
  ~HttpSession();
  void start() { read_request(); }
  void stop() {
    beast::error_code ignored;
    stream_.socket().close(ignored);
  }
  const std::string& peer() const { return peer_; }
  bool counted() const { return counted_; }

 private:
  void read_request();
  void on_request(beast::error_code ec);
  // False, with the answer on its way, when the request's Host is missing,
  // doubled, malformed or not this server's.
  bool check_host();
  void serve_game();
  void serve_page();
  void respond(http::status status, std::string body, const char* content_type);
  void respond(const HandlerResponse& answer);
  void refuse_game(const char* reason, uint16_t code = static_cast<uint16_t>(websocket::close_code::try_again_later));
  // The request goes to the server's page handler: its body is read, up to
  // the handler's limit, and the handler answers.
  void serve_handler(RouteHandler& handler);
  void on_handler_body(RouteHandler& handler, beast::error_code ec);
  void answer_apart(RouteHandler& handler);
  void linger_and_close();

  GameStream stream_;
  Server& server_;
  std::string peer_;
  bool from_proxy_;
  bool counted_;
  bool over_share_;
  RequestOrigin origin_;
  beast::flat_buffer buffer_{kMostBufferedBytes};
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::request_parser<http::string_body>> body_parser_;
  HandlerRequest request_;  // of a page handler, while its body is read
  // Of the request being answered, kept as the parser that read its head
  // may have handed it on to the body's parser.
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_ = false;
  bool complete_ = false;  // the whole request, body included, was read
  size_t lingered_ = 0;
  std::shared_ptr<websocket::stream<GameStream>> refusal_;
  std::string resume_protocol_;  // the subprotocol a returning page offered
};

class Server {
 public:
  Server(const ServerOptions& options, GameStarter& starter, RouteHandler* pages)
      : options_(options),
        starter_(starter),
        pages_(pages),
        limits_(options.address_connections, options.address_games, options.address_starts),
        acceptor_(ioc_),
        signals_(ioc_),
        stop_timer_(ioc_),
        restart_timer_(ioc_),
        channel_(ioc_, StarterChannel::Reports{
                           [this](uint64_t id, pid_t pid) { game_started(id, pid); },
                           [this](uint64_t id) { game_ended(id, false); },
                           [this](pid_t pid) { game_ended(games_.of_process(pid)); },
                       }) {}
  // The sessions still held by pending handlers end with the I/O context;
  // they find the server stopping. A handler still at work is waited for.
  ~Server() {
    stopping_ = true;
    if (handler_threads_) handler_threads_->join();
  }

  bool listen(std::string& error, std::vector<std::string>& addresses);
  // Takes SIGTERM, SIGINT and SIGCHLD from now on; run() answers them.
  void take_signals();
  int run();

  bool stopping() const { return stopping_; }
  bool games_full() const { return games_.count() >= static_cast<size_t>(options_.games); }
  // The starter has forked game `id` as `pid`.
  void game_started(uint64_t id, pid_t pid);
  // `id` has ended (0: none); `seen` when its process was seen to end,
  // so that its working folder may serve another game.
  void game_ended(uint64_t id, bool seen = true);
  bool address_may_start_game(const std::string& address) {
    return limits_.may_start_game(address, AddressLimits::Clock::now());
  }
  bool is_trusted_proxy(const std::string& address) const;
  // True when `host` names this server, for a connection that came to
  // `local` (its local endpoint).
  bool host_allowed(std::string_view host, const tcp::endpoint& local) const;
  const std::string& page() const { return page_; }
  const std::string& page_policy() const { return page_policy_; }
  const std::string& plain_policy() const { return plain_policy_; }
  void forget(HttpSession* session);
  // Hands the socket of an accepted upgrade request to a new game process,
  // counted against the client's address.
  void start_game(tcp::socket& socket, const UpgradeRequest& request, const std::string& address);
  // Answers `request` with `handler` on a thread of the handler's, then
  // calls `done` with the answer on the server's own.
  void answer_apart(RouteHandler& handler, HandlerRequest request, std::function<void(HandlerResponse)> done);
  // Hands the socket of a page that came back with `token` to its game's
  // process; false when no game has that token.
  bool resume_game(const GameToken& token, tcp::socket& socket, const UpgradeRequest& request);

 private:
  void accept();
  void admit(tcp::socket socket, const std::string& peer);
  void watch_signals();
  void reap_children();
  // The starter died: its games become the server's, and another starts.
  void starter_lost(int status);
  void restart_starter();
  void signal_games(int signal);
  void begin_stop();
  void finish_if_done();

  ServerOptions options_;
  GameStarter& starter_;
  RouteHandler* pages_;
  // What a session's end touches comes before the I/O context, which
  // outlives it here.
  AddressLimits limits_;
  std::set<HttpSession*> sessions_;
  std::set<HttpSession*> refusals_;
  // No accept is pending: the waiting connections are at their limit.
  bool accept_paused_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  net::io_context ioc_;
  tcp::acceptor acceptor_;
  net::signal_set signals_;
  net::steady_timer stop_timer_;
  net::steady_timer restart_timer_;
  std::chrono::steady_clock::time_point starter_since_ = std::chrono::steady_clock::now();
  GameProcesses games_;
  StarterChannel channel_;
  std::optional<net::thread_pool> handler_threads_;
  std::vector<std::string> allowed_hosts_;
  std::string page_ = game_page();
  std::string page_policy_ = content_security_policy(page_);
  std::string plain_policy_ = content_security_policy();
  friend class HttpSession;
};

// Headers every answer carries: nothing of the page may come from elsewhere,
// be framed by another site or be kept; `policy` is its
// Content-Security-Policy, which names the only scripts that may run.
template <typename Response>
void set_safe_headers(Response& res, const std::string& policy) {
  res.set(http::field::server, "gridwit-web");
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("X-Frame-Options", "DENY");
  res.set("Referrer-Policy", "no-referrer");
  res.set("Content-Security-Policy", policy);
}

bool is_policy_header(const std::string& name) {
  static const std::string kPolicy = "content-security-policy";
  if (name.size() != kPolicy.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != kPolicy[i]) return false;
  }
  return true;
}

// Every value of a header, joined by commas as one list.
std::string joined(const UpgradeRequest& req, beast::string_view name) {
  std::string out;
  for (auto [it, end] = req.equal_range(name); it != end; ++it) {
    if (!out.empty()) out += ',';
    out += view(it->value());
  }
  return out;
}

HttpSession::~HttpSession() { server_.forget(this); }

void HttpSession::read_request() {
  parser_.emplace();
  body_parser_.reset();
  parser_->header_limit(kLongestHead);
  // A body's length is judged once the head is read, by whoever takes the
  // request.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  stream_.expires_after(over_share_ ? kRefusalTime : kRequestTime);
  // The head first: only a page handler's requests may have a body.
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, size_t) { self->on_request(ec); });
}

void HttpSession::respond(http::status status, std::string body, const char* content_type) {
  HandlerResponse answer;
  answer.status = static_cast<int>(status);
  answer.content_type = content_type;
  answer.body = std::move(body);
  respond(answer);
}

void HttpSession::respond(const HandlerResponse& answer) {
  const auto status = static_cast<http::status>(answer.status);
  auto res = std::make_shared<http::response<http::string_body>>(status, version_);
  // The game's page runs its own script; every other answer none, unless
  // a handler names its page's scripts in a policy of its own.
  set_safe_headers(*res, server_.plain_policy());
  res->set(http::field::content_type, answer.content_type);
  for (const auto& [name, value] : answer.headers) {
    if (is_policy_header(name)) {
      res->set(name, value);
    } else {
      res->insert(name, value);
    }
  }
  const size_t length = answer.body.size();
  if (!head_) res->body() = answer.body;
  res->prepare_payload();
  if (head_) res->content_length(length);
  // A request whose body was not read leaves the connection unusable.
  const bool keep = keep_alive_ && complete_ && status == http::status::ok && !server_.stopping();
  res->keep_alive(keep);
  stream_.expires_after(over_share_ ? kRefusalTime : kRequestTime);
  http::async_write(stream_, *res, [self = shared_from_this(), res, keep](beast::error_code ec, size_t) {
    if (!ec && !keep && !self->complete_) {
      self->linger_and_close();
      return;
    }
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

void HttpSession::linger_and_close() {
  // The client may still be sending the body that was refused: what it
  // sends is read and dropped for a moment, so that closing does not reset
  // the connection before the client has read the answer.
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream_.expires_after(kLingerTime);
  auto discard = std::make_shared<std::array<char, 16384>>();
  stream_.async_read_some(net::buffer(*discard), [self = shared_from_this(), discard](beast::error_code ec, size_t n) {
    self->lingered_ += n;
    if (!ec && self->lingered_ < kMostLingeringBytes) {
      self->linger_and_close();
      return;
    }
    self->stop();
    self->server_.forget(self.get());
  });
}

void HttpSession::refuse_game(const char* reason, uint16_t code) {
  // A page can read the reason of a close, not the status of a refused
  // handshake: the game is accepted and at once closed.
  refusal_ = std::make_shared<websocket::stream<GameStream>>(std::move(stream_));
  beast::get_lowest_layer(*refusal_).expires_after(over_share_ ? kRefusalTime : kRequestTime);
  auto ws = refusal_;
  auto self = shared_from_this();
  // A page that offered a subprotocol hears it named, or it would not read the close.
  if (!resume_protocol_.empty()) {
    ws->set_option(websocket::stream_base::decorator([protocol = resume_protocol_](websocket::response_type& res) {
      res.set(http::field::sec_websocket_protocol, protocol);
    }));
  }
  ws->async_accept(parser_->get(), [self, ws, reason, code](beast::error_code ec) {
    if (ec) {
      self->server_.forget(self.get());
      return;
    }
    websocket::close_reason why(code);
    why.reason = reason;
    ws->async_close(why,
                    [self, ws](beast::error_code) { self->server_.forget(self.get()); });
  });
}

bool HttpSession::check_host() {
  // The head's checks have seen one sound Host, and a sound authority in
  // an absolute-form target, which stands for the Host (RFC 9112 3.2.2).
  const UpgradeRequest& req = parser_->get();
  const std::string_view host = view(req[http::field::host]);
  const std::string_view authority = target_authority(view(req.target()));
  const std::string forwarded = joined(req, "Forwarded");
  const std::string for_ = joined(req, "X-Forwarded-For");
  const std::string proto = joined(req, "X-Forwarded-Proto");
  const std::string fhost = joined(req, "X-Forwarded-Host");
  origin_ = find_request_origin(peer_, from_proxy_, authority.empty() ? host : authority,
                                ForwardedHeaders{forwarded, for_, proto, fhost});
  beast::error_code ec;
  const tcp::endpoint local = stream_.socket().local_endpoint(ec);
  if (ec || !server_.host_allowed(origin_.host, local)) {
    respond(http::status::misdirected_request, "Misdirected Request\n", kPlainText);
    return false;
  }
  return true;
}

void HttpSession::on_request(beast::error_code ec) {
  if (ec) {
    // A malformed or oversized head hears why; a slow or dropped one ends
    // without another word.
    const auto received = buffer_.data();
    const int status = head_read_status(ec, parser_->get(),
                                        std::string_view(static_cast<const char*>(received.data()), received.size()));
    if (status == 0) {
      stop();
      server_.forget(this);
      return;
    }
    version_ = 11;
    keep_alive_ = false;
    head_ = false;
    complete_ = false;
    respond(static_cast<http::status>(status), std::string(http::obsolete_reason(static_cast<http::status>(status))) + "\n",
            kPlainText);
    return;
  }
  const UpgradeRequest& req = parser_->get();
  version_ = req.version() == 10 ? 10 : 11;
  keep_alive_ = req.keep_alive();
  head_ = req.method() == http::verb::head;
  complete_ = parser_->is_done();
  if (const int status = head_status(req); status != 0) {
    complete_ = false;  // its framing is not to be trusted: the connection ends
    respond(static_cast<http::status>(status), std::string(http::obsolete_reason(static_cast<http::status>(status))) + "\n",
            kPlainText);
    return;
  }
  if (!check_host()) return;
  const std::string_view path = target_path(view(req.target()));
  if (server_.pages_ != nullptr && path_is_under(path, server_.pages_->prefix())) {
    serve_handler(*server_.pages_);
    return;
  }
  const bool get = req.method() == http::verb::get;
  const bool head = req.method() == http::verb::head;
  if ((path == kPagePath || path == kGamePath) && !get && !head) {
    respond(http::status::method_not_allowed, "Method Not Allowed\n", kPlainText);
    return;
  }
  if (!parser_->is_done()) {
    // A body where none belongs: it is not read, and the connection ends.
    respond(http::status::payload_too_large, "Payload Too Large\n", kPlainText);
    return;
  }
  if (path == kGamePath && websocket::is_upgrade(req)) {
    if (!get || !origin_matches(view(req[http::field::origin]), origin_)) {
      respond(http::status::forbidden, "Forbidden\n", kPlainText);
    } else {
      serve_game();
    }
    return;
  }
  if (path == kPagePath || path == kGamePath) {
    if (path == kGamePath) {
      respond(http::status::upgrade_required, "Upgrade Required\n", kPlainText);
    } else {
      serve_page();
    }
    return;
  }
  respond(http::status::not_found, "Not Found\n", kPlainText);
}

// The handler's answer; 500 when it throws, which is logged.
HandlerResponse answer_of(RouteHandler& handler, const HandlerRequest& request) {
  try {
    return handler.handle(request);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gridwit-web: %s %s failed: %s\n", request.method.c_str(), request.path.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "gridwit-web: %s %s failed\n", request.method.c_str(), request.path.c_str());
  }
  HandlerResponse failed;
  failed.status = static_cast<int>(http::status::internal_server_error);
  failed.body = "Internal Server Error\n";
  return failed;
}

// What a handler sees of a request before its body is read.
HandlerRequest handler_head(const RequestHead& req, const RequestOrigin& origin) {
  HandlerRequest request;
  request.method = std::string(view(req.method_string()));
  const std::string_view target = view(req.target());
  request.path = std::string(target_path(target));
  const size_t question = target.find('?');
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
  for (const auto& field : req) {
    std::string name(view(field.name_string()));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool joined_to_earlier = false;
    for (auto& [earlier, value] : request.headers) {
      if (earlier == name) {
        value += ",";
        value += view(field.value());
        joined_to_earlier = true;
      }
    }
    if (!joined_to_earlier) request.headers.emplace_back(name, std::string(view(field.value())));
  }
  // Cookies sent in several headers are one list of cookies.
  for (auto& [name, value] : request.headers) {
    if (name == "cookie") value = joined_cookies(req);
  }
  request.origin = origin;
  return request;
}

void HttpSession::serve_handler(RouteHandler& handler) {
  if (over_share_) {
    respond(http::status::service_unavailable, std::string(kTooManyConnections) + "\n", kPlainText);
    return;
  }
  // The body is judged by its head: nothing of it is read before the
  // handler has said how much this request may carry.
  request_ = handler_head(parser_->get(), origin_);
  const size_t limit = handler.body_limit(request_);
  const auto length = parser_->content_length();
  if (length && *length > limit) {
    if (limit == 0) {
      answer_apart(handler);
    } else {
      respond(http::status::payload_too_large, "Payload Too Large\n", kPlainText);
    }
    return;
  }
  body_parser_.emplace(std::move(*parser_));
  parser_.reset();
  body_parser_->body_limit(limit);
  stream_.expires_after(kRequestTime);
  http::async_read(stream_, buffer_, *body_parser_,
                   [self = shared_from_this(), &handler](beast::error_code ec, size_t) {
                     self->on_handler_body(handler, ec);
                   });
}

void HttpSession::on_handler_body(RouteHandler& handler, beast::error_code ec) {
  if (ec == http::error::body_limit) {
    respond(http::status::payload_too_large, "Payload Too Large\n", kPlainText);
    return;
  }
  if (ec) {
    stop();
    server_.forget(this);
    return;
  }
  complete_ = true;
  request_.body = body_parser_->release().body();
  answer_apart(handler);
}

// The handler answers on a thread of its own; the answer comes back to this
// session's strand.
void HttpSession::answer_apart(RouteHandler& handler) {
  HandlerRequest request = std::move(request_);
  request_ = HandlerRequest{};
  server_.answer_apart(handler, std::move(request),
                       [self = shared_from_this()](HandlerResponse answer) { self->respond(answer); });
}

void HttpSession::serve_game() {
  const UpgradeRequest& req = parser_->get();
  if (!websocket_key_is_sound(view(req[http::field::sec_websocket_key]))) {
    respond(http::status::bad_request, "Bad Request\n", kPlainText);
  } else if (server_.stopping()) {
    respond(http::status::service_unavailable, "The server is stopping.\n", kPlainText);
  } else if (over_share_) {
    refuse_game(kTooManyConnections);
  } else if (GameToken token{}; find_resume_token(view(req[http::field::sec_websocket_protocol]), token,
                                                  resume_protocol_)) {
    // A page that lost its connection, taking its game back: it takes no
    // new place. A wrong token learns nothing but that.
    stream_.expires_never();
    if (server_.resume_game(token, stream_.socket(), req)) {
      stop();
      server_.forget(this);
    } else {
      refuse_game(kNoSuchGame, kCloseNoSuchGame);
    }
  } else if (server_.games_full()) {
    refuse_game(kAllGamesInUse);
  } else if (!server_.address_may_start_game(origin_.address)) {
    refuse_game(kTooManyGames);
  } else {
    stream_.expires_never();
    server_.start_game(stream_.socket(), req, origin_.address);
    stop();
    server_.forget(this);
  }
}

void HttpSession::serve_page() {
  if (over_share_) {
    respond(http::status::service_unavailable, busy_page(kTooManyConnections), kHtml);
  } else if (server_.games_full()) {
    respond(http::status::service_unavailable, all_games_in_use_page(), kHtml);
  } else if (!server_.address_may_start_game(origin_.address)) {
    respond(http::status::service_unavailable, busy_page(kTooManyGames), kHtml);
  } else {
    HandlerResponse answer;
    answer.content_type = kHtml;
    answer.body = server_.page();
    answer.headers.emplace_back("Content-Security-Policy", server_.page_policy());
    respond(answer);
  }
}

bool Server::is_trusted_proxy(const std::string& address) const {
  for (const std::string& p : options_.trusted_proxies) {
    if (p == address) return true;
  }
  return false;
}

bool Server::host_allowed(std::string_view host, const tcp::endpoint& local) const {
  if (host_is_allowed(host, allowed_hosts_)) return true;
  // The address the connection came to is the server's, whatever it
  // listens on; on loopback the machine's own names are too. None of these
  // can be a name made to resolve to the server by another site.
  const std::string address = normal_address(local.address().to_string());
  std::vector<std::string> own = {address};
  beast::error_code ec;
  const net::ip::address a = net::ip::make_address(address, ec);
  if (!ec && a.is_loopback()) own.insert(own.end(), {"localhost", "127.0.0.1", "::1"});
  return host_is_allowed(host, own);
}

void Server::forget(HttpSession* session) {
  if (sessions_.erase(session) == 0 && refusals_.erase(session) == 0) return;
  if (session->counted()) limits_.disconnected(session->peer());
  if (accept_paused_ && !stopping_ && sessions_.size() < kMostWaitingConnections) {
    accept_paused_ = false;
    accept();
  }
}

void on_lock_ring(int) {}

// A wait for the data folder's lock is ended by a timer signal to its
// thread, whose catcher it sets up and then puts back as it was. With
// handler threads waiting at once, one may put back the catcher another set
// while that one still waits: a catcher set here first means that what is
// put back always catches, and a ring never ends the process.
void keep_lock_rings_caught() {
  struct sigaction catcher {};
  catcher.sa_handler = on_lock_ring;
  sigemptyset(&catcher.sa_mask);
  sigaction(SIGRTMIN, &catcher, nullptr);
}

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
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " + ec.message();
    return false;
  }
  const tcp::endpoint bound = acceptor_.local_endpoint(ec);
  if (ec) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " + ec.message();
    return false;
  }
  addresses = served_addresses(options_.host, bound.port(), machine_ipv4_addresses());
  allowed_hosts_ = options_.hosts;
  allowed_hosts_.push_back(options_.host);
  return true;
}

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (stopping_) return;
    if (ec) {
      // Out of file descriptors and the like: try again shortly.
      auto retry = std::make_shared<net::steady_timer>(ioc_, std::chrono::milliseconds(50));
      retry->async_wait([this, retry](beast::error_code) {
        if (!stopping_) accept();
      });
      return;
    }
    beast::error_code peer_ec;
    const tcp::endpoint remote = socket.remote_endpoint(peer_ec);
    if (!peer_ec) admit(std::move(socket), normal_address(remote.address().to_string()));
    if (sessions_.size() >= kMostWaitingConnections) {
      accept_paused_ = true;
      return;
    }
    accept();
  });
}

void Server::admit(tcp::socket socket, const std::string& peer) {
  // A trusted proxy speaks for many clients: only the global limit holds
  // its connections, and the forwarded address counts for games.
  const bool proxy = is_trusted_proxy(peer);
  if (proxy || limits_.may_connect(peer)) {
    if (sessions_.size() >= kMostWaitingConnections) return;
    auto session = std::make_shared<HttpSession>(std::move(socket), *this, peer, proxy, !proxy, false);
    if (!proxy) limits_.connected(peer);
    sessions_.insert(session.get());
    session->start();
  } else if (refusals_.size() < kMostRefusals) {
    auto session = std::make_shared<HttpSession>(std::move(socket), *this, peer, false, false, true);
    refusals_.insert(session.get());
    session->start();
  }
}

void Server::start_game(tcp::socket& socket, const UpgradeRequest& request, const std::string& address) {
  beast::error_code ec;
  const tcp::endpoint local = socket.local_endpoint(ec);
  if (ec) return;
  const uint64_t id = games_.add(address);
  Game& game = *games_.find(id);
  StarterMessage order;
  order.id = id;
  order.ipv6 = local.address().is_v6();
  order.folder = game.folder;
  std::ostringstream text;
  text << request;
  order.request = text.str();
  int channel[2] = {-1, -1};
  if (options_.resume_seconds > 0 && make_game_token(game.token) &&
      socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) == 0) {
    game.resume_channel = channel[0];
    order.token = game.token;
    order.grace_seconds = options_.resume_seconds;
  }
  limits_.game_started(address, AddressLimits::Clock::now());
  channel_.start(order, socket.native_handle(), channel[1]);
  if (channel[1] >= 0) close(channel[1]);
}

void Server::answer_apart(RouteHandler& handler, HandlerRequest request, std::function<void(HandlerResponse)> done) {
  if (!handler_threads_) handler_threads_.emplace(kHandlerThreads);
  net::post(*handler_threads_, [this, &handler, request = std::move(request), done = std::move(done)]() mutable {
    HandlerResponse answer = answer_of(handler, request);
    net::post(ioc_, [done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
  });
}

void Server::game_started(uint64_t id, pid_t pid) { games_.started(id, pid); }

void Server::game_ended(uint64_t id, bool seen) {
  Game* game = games_.find(id);
  if (game == nullptr) return;
  limits_.game_ended(game->address);
  games_.remove(id, seen);
  finish_if_done();
}

bool Server::resume_game(const GameToken& token, tcp::socket& socket, const UpgradeRequest& request) {
  // Every game's token is compared, all the way, whichever matches.
  const Game* found = nullptr;
  for (const auto& [id, game] : games_.all()) {
    if (game.resume_channel >= 0 && same_token(game.token, token)) found = &game;
  }
  if (found == nullptr) return false;
  std::ostringstream text;
  text << request;
  return send_connection(found->resume_channel, socket.native_handle(), text.str());
}

void Server::watch_signals() {
  signals_.async_wait([this](beast::error_code ec, int sig) {
    if (ec) return;
    if (sig == SIGCHLD) {
      reap_children();
    } else {
      begin_stop();
    }
    watch_signals();
  });
}

void Server::reap_children() {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) break;
    if (pid == starter_.pid()) {
      starter_lost(status);
    } else {
      // A game of a starter that died (an unknown process is a game's
      // own child, left to the server when its game ended).
      const uint64_t id = games_.of_process(pid);
      if (id != 0) game_ended(id);
    }
  }
  finish_if_done();
}

void Server::starter_lost(int status) {
  if (WIFSIGNALED(status))
    std::fprintf(stderr, "gridwit-web: the game starter (process %d) was ended by signal %d; starting another\n",
                 static_cast<int>(starter_.pid()), WTERMSIG(status));
  else
    std::fprintf(stderr, "gridwit-web: the game starter (process %d) ended with status %d; starting another\n",
                 static_cast<int>(starter_.pid()), WEXITSTATUS(status));
  // What it said before it died counts; the starts it never answered are
  // lost with their connections.
  channel_.detach();
  starter_.lost();
  // Its games live on as the server's children; one that it reaped
  // before it could say so is no longer anyone's child.
  std::vector<uint64_t> gone;
  for (auto& [id, game] : games_.all()) {
    if (game.pid <= 0 || game.adopted) continue;
    game.adopted = true;
    const pid_t got = waitpid(game.pid, nullptr, WNOHANG);
    if (got == game.pid || (got < 0 && errno == ECHILD)) gone.push_back(id);
  }
  for (uint64_t id : gone) game_ended(id);
  const auto since = std::chrono::steady_clock::now() - starter_since_;
  restart_timer_.expires_after(since >= kStarterRestartPause ? std::chrono::steady_clock::duration::zero()
                                                             : kStarterRestartPause - since);
  restart_timer_.async_wait([this](beast::error_code ec) {
    if (!ec) restart_starter();
  });
}

void Server::restart_starter() {
  if (stopping_ && games_.count() == 0) return;
  starter_since_ = std::chrono::steady_clock::now();
  std::string error;
  if (!starter_.relaunch(error)) {
    std::fprintf(stderr, "gridwit-web: %s; trying again\n", error.c_str());
    restart_timer_.expires_after(kStarterRestartPause);
    restart_timer_.async_wait([this](beast::error_code ec) {
      if (!ec) restart_starter();
    });
    return;
  }
  channel_.attach(starter_.channel());
}

void Server::signal_games(int signal) {
  channel_.signal_games(signal);
  for (auto& [id, game] : games_.all())
    if (game.adopted) kill(game.pid, signal);
}

void Server::begin_stop() {
  if (stopping_) return;
  stopping_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  // Sessions forget themselves as they end; copy first.
  std::set<HttpSession*> waiting = sessions_;
  waiting.insert(refusals_.begin(), refusals_.end());
  for (HttpSession* s : waiting) s->stop();
  signal_games(SIGTERM);
  stop_timer_.expires_after(kStopGrace);
  stop_timer_.async_wait([this](beast::error_code ec) {
    if (!ec) signal_games(SIGKILL);
  });
  finish_if_done();
}

void Server::finish_if_done() {
  if (!stopping_ || games_.count() != 0 || finished_) return;
  finished_ = true;
  stop_timer_.cancel();
  restart_timer_.cancel();
  channel_.detach();
  ioc_.stop();
}

void Server::take_signals() {
  signals_.add(SIGTERM);
  signals_.add(SIGINT);
  signals_.add(SIGCHLD);
}

int Server::run() {
  channel_.attach(starter_.channel());
  watch_signals();
  accept();
  // A handler that throws loses its own connection, not the server: the
  // error is logged and the others are served on.
  for (;;) {
    try {
      ioc_.run();
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "gridwit-web: %s; serving on\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "gridwit-web: an unknown error; serving on\n");
    }
  }
}

}  // namespace

int serve_games(const ServerOptions& options, GameStarter& starter,
                const std::function<void(const std::string& address)>& on_listening, std::string& error,
                RouteHandler* pages) {
  signal(SIGPIPE, SIG_IGN);
  raise_open_file_limit();
  if (pages != nullptr) keep_lock_rings_caught();
  Server server(options, starter, pages);
  std::vector<std::string> addresses;
  if (!server.listen(error, addresses)) return 1;
  // A stop that comes as soon as the address is out is a stop, not a kill.
  server.take_signals();
  for (const std::string& address : addresses) on_listening(address);
  const int code = server.run();
  starter.finish();
  return code;
}

}  // namespace web
