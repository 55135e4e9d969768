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
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <cctype>
#include <chrono>
#include <iterator>
#include <list>
#include <map>
#include <optional>
#include <memory>
#include <optional>
#include <sstream>
#include <set>
#include <vector>

#include "web/game/game_stream.h"
#include "web/game/resume_channel.h"
#include "web/game/websocket_link.h"
#include "web/server/address_limits.h"
#include "platform/console/local_clock.h"
#include "web/game/game_activity.h"
#include "web/server/game_processes.h"
#include "web/server/machine_room.h"
#include "web/server/page.h"
#include "web/server/page_policy.h"
#include "web/server/request_head.h"
#include "web/server/request_origin.h"
#include "web/server/request_rules.h"
#include "web/server/served_addresses.h"
#include "web/server/starter_channel.h"
#include "web/server/server_events.h"
#include "web/server/service_notify.h"

namespace web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

std::string_view view(beast::string_view s) { return std::string_view(s.data(), s.size()); }

// Limits against slow and endless requests: a request's head must come
// whole within the read time, which shortens as the pool of connections
// that are not games fills; the pool holds thousands of them, a few KiB
// each. The server always accepts, so the listen queue never fills: a
// connection that comes to a full pool takes the place of the one that has
// waited longest for its head. A connection over its address's share is
// held only to be told so, briefly and in a small pool of its own.
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr auto kShortestHeadTime = std::chrono::seconds(1);
constexpr auto kRefusalTime = std::chrono::seconds(2);
constexpr size_t kMostWaitingConnections = 4096;
constexpr size_t kFewestWaitingConnections = 64;
constexpr size_t kMostRefusals = 64;
// What one connection may hold of what it was sent before it is handed on:
// a head, or a part of a body on its way to the body's parser.
constexpr size_t kMostBufferedBytes = 64 * 1024;
// Bodies larger than that (uploads of a handler's session) being read at
// once; one more is answered 503. So the bodies in memory stay bounded
// however many sessions send.
constexpr size_t kMostLargeBodies = 8;
// After an answer to a request whose body was not read (too large), the
// rest of the body is read and dropped for this long, or up to this much.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr size_t kMostLingeringBytes = 8 * 1024 * 1024;
// A game whose page has not sent its start message this long after the
// upgrade may give way to a new player.
constexpr int64_t kStartGraceMs = 2000;
// An address whose game gave way takes no other game's place for this long.
constexpr int64_t kGaveWayMemoryMs = 60'000;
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
  // Its place among the connections waiting for a head, while it waits.
  std::optional<std::list<HttpSession*>::iterator> head_place;

 private:
  void read_request();
  void on_request(beast::error_code ec);
  // False, with the answer on its way, when the request's Host is missing,
  // doubled, malformed or not this server's.
  bool check_host();
  void serve_game();
  void serve_page();
  // The server's counts, for loopback and the --metrics-from addresses.
  void serve_metrics();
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
  bool large_body_ = false;  // holds one of the server's places for a large body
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
                           [this](uint64_t id) { game_ended(id, std::nullopt, false); },
                           [this](pid_t pid, int status) { game_ended(games_.of_process(pid), status); },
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
  // HOST:PORT, the port as the system gave it.
  std::string listening_on() const {
    beast::error_code ec;
    const tcp::endpoint e = acceptor_.local_endpoint(ec);
    if (ec) return options_.host;
    const std::string a = e.address().to_string();
    return (e.address().is_v6() ? "[" + a + "]" : a) + ":" + std::to_string(e.port());
  }
  // Every place taken; a game that is giving way holds none.
  bool games_full() const {
    return games_.count() - giving_way_.size() >= static_cast<size_t>(options_.games);
  }
  // When full: the game nobody plays that gives way to a player from
  // `address`; true when one does, or could (`act` false).
  bool make_room(bool act, const std::string& address);
  // The starter has forked game `id` as `pid`; game `id` has ended (0:
  // none).
  void game_started(uint64_t id, pid_t pid);
  // The game is gone; `wait_status` is its process's, when it had one;
  // `seen` when its process was seen to end, so that its working folder
  // may serve another game.
  void game_ended(uint64_t id, std::optional<int> wait_status = std::nullopt, bool seen = true);
  bool address_may_start_game(const std::string& address) {
    return limits_.may_start_game(address, AddressLimits::Clock::now());
  }
  bool is_trusted_proxy(const std::string& address) const;
  bool may_read_metrics(const std::string& address) const;
  void update_gauges();
  // True when `host` names this server, for a connection that came to
  // `local` (its local endpoint).
  bool host_allowed(std::string_view host, const tcp::endpoint& local) const;
  const std::string& page() const { return page_; }
  const std::string& page_policy() const { return page_policy_; }
  const std::string& plain_policy() const { return plain_policy_; }
  void forget(HttpSession* session);
  // A place for a body larger than a connection buffers (false: none is
  // free), and its return.
  bool take_large_body() {
    if (large_bodies_ >= kMostLargeBodies) return false;
    ++large_bodies_;
    return true;
  }
  void large_body_done() { --large_bodies_; }
  // `session` waits for a request's head from now on, for as long as the
  // returned time; or no longer.
  std::chrono::steady_clock::duration head_begun(HttpSession* session);
  void head_ended(HttpSession* session);
  // Hands the socket of an accepted upgrade request to a new game process,
  // counted against the client's address.
  // False, with nothing started, when the game's record cannot be made.
  bool start_game(tcp::socket& socket, const UpgradeRequest& request, const std::string& address);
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
  // The pool's size, from the descriptors the process may open.
  size_t most_waiting_ = kMostWaitingConnections;
  size_t large_bodies_ = 0;
  // The connections reading a head, the longest waiting first.
  std::list<HttpSession*> reading_heads_;
  bool stopping_ = false;
  bool finished_ = false;
  net::io_context ioc_;
  tcp::acceptor acceptor_;
  net::signal_set signals_;
  net::steady_timer stop_timer_;
  net::steady_timer restart_timer_;
  std::chrono::steady_clock::time_point starter_since_ = std::chrono::steady_clock::now();
  GameProcesses games_;
  // The games told to give way that have not ended yet, and when a game
  // of each address (share) last gave way.
  std::set<uint64_t> giving_way_;
  std::map<std::string, int64_t> gave_way_at_;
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

HttpSession::~HttpSession() {
  if (large_body_) server_.large_body_done();
  server_.forget(this);
}

void HttpSession::read_request() {
  parser_.emplace();
  body_parser_.reset();
  parser_->header_limit(kLongestHead);
  // A body's length is judged once the head is read, by whoever takes the
  // request.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  if (over_share_) {
    stream_.expires_after(kRefusalTime);
  } else {
    stream_.expires_after(server_.head_begun(this));
  }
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
    server_events().refused(Refusal::kHost, origin_.address);
    respond(http::status::misdirected_request, "Misdirected Request\n", kPlainText);
    return false;
  }
  return true;
}

void HttpSession::on_request(beast::error_code ec) {
  server_.head_ended(this);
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
  if ((path == kPagePath || path == kGamePath || path == kMetricsPath) && !get && !head) {
    respond(http::status::method_not_allowed, "Method Not Allowed\n", kPlainText);
    return;
  }
  if (!parser_->is_done()) {
    // A body where none belongs: it is not read, and the connection ends.
    respond(http::status::payload_too_large, "Payload Too Large\n", kPlainText);
    return;
  }
  if (path == kMetricsPath) {
    serve_metrics();
    return;
  }
  if (path == kGamePath && websocket::is_upgrade(req)) {
    if (!get || !origin_matches(view(req[http::field::origin]), origin_)) {
      if (get) server_events().refused(Refusal::kOrigin, origin_.address);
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
    server_events().refused(Refusal::kAddressConnections, peer_);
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
      server_events().refused(Refusal::kTooLarge, origin_.address);
      respond(http::status::payload_too_large, "Payload Too Large\n", kPlainText);
    }
    return;
  }
  if (limit > kMostBufferedBytes && (!length || *length > kMostBufferedBytes)) {
    if (!server_.take_large_body()) {
      respond(http::status::service_unavailable, "Service Unavailable\n", kPlainText);
      return;
    }
    large_body_ = true;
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
  // Read or not, the body's place goes to the next; a body not read whole
  // is let go at once.
  if (large_body_) {
    large_body_ = false;
    server_.large_body_done();
  }
  if (ec) body_parser_.reset();
  if (ec == http::error::body_limit) {
    server_events().refused(Refusal::kTooLarge, origin_.address);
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
    server_events().refused(Refusal::kStopping, origin_.address);
    respond(http::status::service_unavailable, "The server is stopping.\n", kPlainText);
  } else if (over_share_) {
    server_events().refused(Refusal::kAddressConnections, peer_);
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
  } else if (!server_.address_may_start_game(origin_.address)) {
    server_events().refused(Refusal::kAddressGames, origin_.address);
    refuse_game(kTooManyGames);
  } else if (server_.games_full() && !server_.make_room(true, origin_.address)) {
    server_events().refused(Refusal::kGamesFull, origin_.address);
    refuse_game(kAllGamesInUse);
  } else {
    stream_.expires_never();
    if (!server_.start_game(stream_.socket(), req, origin_.address)) {
      server_events().refused(Refusal::kGamesFull, origin_.address);
      refuse_game(kAllGamesInUse);
      return;
    }
    stop();
    server_.forget(this);
  }
}

void HttpSession::serve_page() {
  if (over_share_) {
    server_events().refused(Refusal::kAddressConnections, peer_);
    respond(http::status::service_unavailable, busy_page(kTooManyConnections), kHtml);
  } else if (!server_.address_may_start_game(origin_.address)) {
    server_events().refused(Refusal::kAddressGames, origin_.address);
    respond(http::status::service_unavailable, busy_page(kTooManyGames), kHtml);
  } else if (server_.games_full() && !server_.make_room(false, origin_.address)) {
    server_events().refused(Refusal::kGamesFull, origin_.address);
    respond(http::status::service_unavailable, all_games_in_use_page(), kHtml);
  } else {
    HandlerResponse answer;
    answer.content_type = kHtml;
    answer.body = server_.page();
    answer.headers.emplace_back("Content-Security-Policy", server_.page_policy());
    respond(answer);
  }
}

void HttpSession::serve_metrics() {
  // A request that came through a proxy the server does not trust may be
  // anyone's, whatever address it came from; through a trusted one it is
  // the client's address that must be allowed.
  const UpgradeRequest& req = parser_->get();
  const bool forwarded = !joined(req, "Forwarded").empty() || !joined(req, "X-Forwarded-For").empty();
  if ((forwarded && !from_proxy_) || !server_.may_read_metrics(origin_.address)) {
    respond(http::status::not_found, "Not Found\n", kPlainText);
    return;
  }
  server_.update_gauges();
  respond(http::status::ok, server_events().metrics_text(), "text/plain; version=0.0.4; charset=utf-8");
}

bool Server::may_read_metrics(const std::string& address) const {
  beast::error_code ec;
  const net::ip::address a = net::ip::make_address(address, ec);
  if (!ec && a.is_loopback()) return true;
  for (const std::string& allowed : options_.metrics_from) {
    if (allowed == address) return true;
  }
  return false;
}

void Server::update_gauges() {
  server_events().games_running(games_.count());
  server_events().waiting_connections(sessions_.size());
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
  head_ended(session);
  if (sessions_.erase(session) == 0 && refusals_.erase(session) == 0) return;
  if (session->counted()) limits_.disconnected(session->peer());
  server_events().waiting_connections(sessions_.size());
}

std::chrono::steady_clock::duration Server::head_begun(HttpSession* session) {
  head_ended(session);
  session->head_place = reading_heads_.insert(reading_heads_.end(), session);
  // The whole read time while the pool is at most half full, then less
  // and less down to the shortest as it fills (slow clients give way).
  const double fill = static_cast<double>(sessions_.size()) / static_cast<double>(most_waiting_);
  if (fill <= 0.5) return kRequestTime;
  const double left = std::max(0.0, 1.0 - fill) / 0.5;
  const auto time = std::chrono::duration_cast<std::chrono::steady_clock::duration>(kRequestTime * left);
  return std::max<std::chrono::steady_clock::duration>(time, kShortestHeadTime);
}

void Server::head_ended(HttpSession* session) {
  if (!session->head_place) return;
  reading_heads_.erase(*session->head_place);
  session->head_place.reset();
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
  // Half the descriptors for waiting connections, the games' share aside.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const auto half = static_cast<size_t>(files.rlim_cur / 2);
    const auto games = static_cast<size_t>(options_.games);
    most_waiting_ = std::clamp(half > games ? half - games : 0, kFewestWaitingConnections, kMostWaitingConnections);
  }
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
    accept();
  });
}

void Server::admit(tcp::socket socket, const std::string& peer) {
  // A trusted proxy speaks for many clients: only the global limit holds
  // its connections, and the forwarded address counts for games.
  const bool proxy = is_trusted_proxy(peer);
  if (proxy || limits_.may_connect(peer)) {
    if (sessions_.size() >= most_waiting_) {
      // Full: the connection that has waited longest for its head makes
      // room (it ends as its read is cancelled); with none waiting for a
      // head, the new one is closed.
      if (reading_heads_.empty()) return;
      HttpSession* oldest = reading_heads_.front();
      head_ended(oldest);
      oldest->stop();
    }
    auto session = std::make_shared<HttpSession>(std::move(socket), *this, peer, proxy, !proxy, false);
    if (!proxy) limits_.connected(peer);
    sessions_.insert(session.get());
    server_events().waiting_connections(sessions_.size());
    session->start();
  } else if (refusals_.size() < kMostRefusals) {
    auto session = std::make_shared<HttpSession>(std::move(socket), *this, peer, false, false, true);
    refusals_.insert(session.get());
    session->start();
  } else {
    // Closed unheard: the refusal pool is full.
    server_events().refused(Refusal::kAddressConnections, peer);
  }
}

bool Server::start_game(tcp::socket& socket, const UpgradeRequest& request, const std::string& address) {
  beast::error_code ec;
  const tcp::endpoint local = socket.local_endpoint(ec);
  if (ec) return false;
  const uint64_t id = games_.add(address);
  if (id == 0) return false;
  Game& game = *games_.find(id);
  if (!game.activity.make(console::monotonic_ms())) {
    games_.remove(id, true);
    return false;
  }
  StarterMessage order;
  order.id = id;
  order.ipv6 = local.address().is_v6();
  order.folder = game.folder;
  order.number = kWithActivity;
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
  game.since = AddressLimits::Clock::now();
  server_events().game_started(address, games_.count());
  channel_.start(order, socket.native_handle(), channel[1], game.activity.fd());
  if (channel[1] >= 0) close(channel[1]);
  game.activity.close_fd();
  return true;
}

void Server::answer_apart(RouteHandler& handler, HandlerRequest request, std::function<void(HandlerResponse)> done) {
  if (!handler_threads_) handler_threads_.emplace(kHandlerThreads);
  net::post(*handler_threads_, [this, &handler, request = std::move(request), done = std::move(done)]() mutable {
    HandlerResponse answer = answer_of(handler, request);
    net::post(ioc_, [done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
  });
}

void Server::game_started(uint64_t id, pid_t pid) { games_.started(id, pid); }

void Server::game_ended(uint64_t id, std::optional<int> wait_status, bool seen) {
  Game* game = games_.find(id);
  if (game == nullptr) return;
  limits_.game_ended(game->address);
  giving_way_.erase(id);
  const std::string address = game->address;
  const auto length = AddressLimits::Clock::now() - game->since;
  games_.remove(id, seen);
  // A game that never had a process was never started: nothing to tell.
  if (wait_status) server_events().game_ended(address, length, game_end_of_status(*wait_status), games_.count());
  finish_if_done();
}

bool Server::make_room(bool act, const std::string& address) {
  const int64_t now = console::monotonic_ms();
  const int64_t unplayed_ms = int64_t{options_.give_way_seconds} * 1000;
  // The first kind there is, the longest idle of it: a game without a page,
  // one whose page has not sent its start for a while (a page sends it at
  // once), one with no key for --give-way-after. A game that is played, or
  // whose page is about to start it, never gives way. An address that has
  // a game nobody plays, or had one give way in the last minute, takes no
  // other's place: its unplayed games count against it.
  constexpr int kNone = 4;
  const std::string share = AddressLimits::share_of(address);
  bool mine_unplayed = false;
  if (auto it = gave_way_at_.find(share); it != gave_way_at_.end()) {
    if (now - it->second < kGaveWayMemoryMs) return false;
    gave_way_at_.erase(it);
  }
  uint64_t chosen = 0;
  int chosen_rank = kNone;
  int64_t chosen_since = 0;
  for (const auto& [id, game] : games_.all()) {
    // Only a game whose process is known can be told.
    const GameActivity* activity = game.activity.record();
    if (activity == nullptr || game.pid <= 0 || giving_way_.count(id) != 0) continue;
    const int64_t since = activity->since_ms.load();
    int rank = kNone;
    switch (activity->current()) {
      case GamePhase::kAway: rank = 0; break;
      case GamePhase::kStarting: rank = now - since >= kStartGraceMs ? 1 : kNone; break;
      case GamePhase::kPlaying: rank = now - since >= unplayed_ms ? 2 : kNone; break;
      case GamePhase::kFree: break;
    }
    if (rank < kNone && AddressLimits::share_of(game.address) == share) mine_unplayed = true;
    if (rank < chosen_rank || (rank == chosen_rank && rank < kNone && since < chosen_since)) {
      chosen = id;
      chosen_rank = rank;
      chosen_since = since;
    }
  }
  // Only so many may be ending at once: each is a process until it has.
  if (chosen == 0 || mine_unplayed || giving_way_.size() >= static_cast<size_t>(options_.games) + 64) return false;
  if (!act) return true;
  const Game& game = *games_.find(chosen);
  kill(game.pid, SIGUSR1);
  giving_way_.insert(chosen);
  for (auto old = gave_way_at_.begin(); old != gave_way_at_.end();) {
    old = now - old->second >= kGaveWayMemoryMs ? gave_way_at_.erase(old) : std::next(old);
  }
  gave_way_at_[AddressLimits::share_of(game.address)] = now;
  return true;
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
      if (id != 0) game_ended(id, status);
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
  std::vector<std::pair<uint64_t, int>> gone;
  for (auto& [id, game] : games_.all()) {
    if (game.pid <= 0 || game.adopted) continue;
    game.adopted = true;
    int game_status = 0;
    const pid_t got = waitpid(game.pid, &game_status, WNOHANG);
    if (got == game.pid) gone.emplace_back(id, game_status);
    if (got < 0 && errno == ECHILD) gone.emplace_back(id, 0);
  }
  for (const auto& [id, game_status] : gone) game_ended(id, game_status);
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
  server_events().server_stopping(games_.count());
  notify_service_manager("STOPPING=1");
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
  ServerOptions chosen = options;
  if (chosen.games == 0) chosen.games = default_games();
  Server server(chosen, starter, pages);
  std::vector<std::string> addresses;
  if (!server.listen(error, addresses)) return 1;
  // A stop that comes as soon as the address is out is a stop, not a kill.
  server.take_signals();
  for (const std::string& address : addresses) on_listening(address);
  server_events().server_started(server.listening_on(), options.games, pages != nullptr);
  notify_service_manager("READY=1");
  const int code = server.run();
  starter.finish();
  server_events().server_stopped();
  return code;
}

}  // namespace web
