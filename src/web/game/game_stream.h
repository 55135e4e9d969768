// The TCP stream under a game's WebSocket. It differs from Beast's own in
// one thing: once the closing handshake is done, the server closes the
// connection at once (RFC 6455 7.1.1) instead of waiting for the client to
// close first, so a client that leaves TCP open cannot hold a game.
#pragma once

#include <boost/asio/post.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <utility>

namespace web {

class GameStream : public boost::beast::tcp_stream {
 public:
  using boost::beast::tcp_stream::tcp_stream;
};

// Found by the WebSocket stream through argument-dependent lookup.
inline void teardown(boost::beast::role_type, GameStream& stream, boost::beast::error_code& ec) {
  boost::beast::error_code ignored;
  stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  stream.socket().close(ignored);
  ec = {};
}

template <typename Handler>
void async_teardown(boost::beast::role_type, GameStream& stream, Handler&& handler) {
  boost::beast::error_code ignored;
  stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  stream.socket().close(ignored);
  boost::asio::post(stream.get_executor(),
                    [h = std::forward<Handler>(handler)]() mutable { std::move(h)(boost::beast::error_code{}); });
}

}  // namespace web
