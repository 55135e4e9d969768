/*
 * Checks which HTTP status a request head gets, from raw bytes to verdict. status_of feeds the
 * bytes to a Beast parser; if that fails, head_read_status turns the error into a status, and
 * otherwise head_status judges the finished head. A long table holds one head for each fault, and
 * two smaller tests cover a client that stops sending and the joining of cookies.
 */
#include "web/server/request_head.h"

#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <string>
#include <vector>

namespace web {
namespace {

namespace http = boost::beast::http;

// The status a head gets, as the server reads it: the parser's verdict
// first, then the checks of a head read whole.
int status_of(const std::string& head) {
  http::request_parser<http::empty_body> parser;
  // The limit has to be set before the first bytes go in, since the parser checks it while
  // reading.
  parser.header_limit(kLongestHead);
  boost::beast::error_code ec;
  size_t used = 0;
  // Stops at the end of the head, so a body announced by a length or by chunked coding is not
  // waited for.
  while (!ec && used < head.size() && !parser.is_header_done()) {
    used += parser.put(boost::asio::buffer(head.data() + used, head.size() - used), ec);
    // need_more just says that the head is not complete yet, which is no fault, so it must not end
    // the loop.
    if (ec == http::error::need_more) ec = {};
  }
  // Besides the error, the call gets the fields parsed so far and the bytes the parser had not
  // used. A 0 from here means closing without an answer, whereas a 0 from head_status means
  // nothing is wrong with the head.
  if (ec) return head_read_status(ec, parser.get(), head.substr(used));
  if (!parser.is_header_done()) return -1;  // the test's head is cut short
  return head_status(parser.get());
}

TEST(RequestHeadTest, EveryFaultOfAHeadHasItsStatus) {
  // These pieces end their own lines, so a case joins them freely and adds one more line end to
  // finish the head.
  const std::string host = "Host: 127.0.0.1:8080\r\n";
  // The version is already in here, so the case that appends version 8 has two of them.
  const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n";
  const std::string key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  const std::string origin = "Origin: http://127.0.0.1:8080\r\n";
  struct Case {
    const char* what;
    std::string head;
    int status;
  };
  // Near cases get different answers: HTTP/1.2 is well formed but not supported, 505, while
  // HTTP/1.10 is malformed, 400. In the same way gzip before chunked is a valid coding that is not
  // served, 501, and an unknown or misplaced coding is 400. The two fillers of 9000 letters pass
  // 8192 bytes, in the URL for 414 and in a header for 431.
  const std::vector<Case> cases = {
      {"a page", "GET / HTTP/1.1\r\n" + host + "\r\n", 0},
      {"HTTP/1.0", "GET / HTTP/1.0\r\n" + host + "\r\n", 0},
      {"an upgrade", "GET /game HTTP/1.1\r\n" + host + upgrade + key + origin + "\r\n", 0},
      {"a chunked body", "POST /workshop/api/session HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 0},
      {"two Cookie headers", "GET / HTTP/1.1\r\n" + host + "Cookie: a=1\r\nCookie: b=2\r\n\r\n", 0},
      {"HTTP/1.2", "GET / HTTP/1.2\r\n" + host + "\r\n", 505},
      {"HTTP/2.0", "GET / HTTP/2.0\r\n" + host + "\r\n", 505},
      {"HTTP/1.10", "GET / HTTP/1.10\r\n" + host + "\r\n", 400},
      {"no Host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"two Hosts", "GET / HTTP/1.1\r\n" + host + host + "\r\n", 400},
      {"a port past 65535", "GET / HTTP/1.1\r\nHost: 127.0.0.1:99999\r\n\r\n", 400},
      {"a Host with a path", "GET / HTTP/1.1\r\nHost: 127.0.0.1/x\r\n\r\n", 400},
      {"an absolute target's bad port", "GET http://127.0.0.1:99999/ HTTP/1.1\r\n" + host + "\r\n", 400},
      {"a target not a path", "GET game HTTP/1.1\r\n" + host + "\r\n", 400},
      {"* but for OPTIONS", "GET * HTTP/1.1\r\n" + host + "\r\n", 400},
      {"* for OPTIONS", "OPTIONS * HTTP/1.1\r\n" + host + "\r\n", 0},
      {"two WebSocket keys", "GET /game HTTP/1.1\r\n" + host + upgrade + key + key + origin + "\r\n", 400},
      {"two Origins", "GET /game HTTP/1.1\r\n" + host + upgrade + key + origin + "Origin: http://evil.example\r\n\r\n",
       400},
      {"two WebSocket versions", "GET /game HTTP/1.1\r\n" + host + upgrade + "Sec-WebSocket-Version: 8\r\n\r\n", 400},
      {"a Content-Length not a number", "POST / HTTP/1.1\r\n" + host + "Content-Length: 12x\r\n\r\n", 400},
      {"two Content-Lengths", "POST / HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
      {"a negative Content-Length", "POST / HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n", 400},
      {"an unknown coding", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: xchunked\r\n\r\n", 400},
      {"chunked not last", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked, identity\r\n\r\n", 400},
      {"chunked twice", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked, chunked\r\n\r\n", 400},
      {"a compressed body", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501},
      {"codings in two headers", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n",
       501},
      {"chunked in HTTP/1.0", "POST / HTTP/1.0\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 400},
      {"a length beside chunked", "POST / HTTP/1.1\r\n" + host + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n",
       400},
      {"chunked beside a length", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n",
       400},
      {"a URL past 8 KiB", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
      {"headers past 8 KiB", "GET / HTTP/1.1\r\n" + host + "X-Pad: " + std::string(9000, 'a') + "\r\n\r\n", 431},
      {"a bad header name", "GET / HTTP/1.1\r\n" + host + "Bad Name: x\r\n\r\n", 400},
      {"a bare LF line", "GET / HTTP/1.1\n" + host + "\r\n", 400},
      {"no request line", "\r\n\r\n", 400},
  };
  for (const Case& c : cases) EXPECT_EQ(status_of(c.head), c.status) << c.what;
}

TEST(RequestHeadTest, AClientThatStopsIsAnsweredByClosing) {
  // A closed connection, a head broken off and a timeout are the client's silence and not a faulty
  // request, so the status is 0 even with half a request line at hand.
  EXPECT_EQ(head_read_status(http::error::end_of_stream, RequestHead{}, "GET / HT"), 0);
  EXPECT_EQ(head_read_status(http::error::partial_message, RequestHead{}, "GET / HT"), 0);
  EXPECT_EQ(head_read_status(boost::asio::error::timed_out, RequestHead{}, "GET / HT"), 0);
  EXPECT_EQ(head_read_status({}, RequestHead{}, ""), 0);
}

TEST(RequestHeadTest, CookieHeadersReadAsOne) {
  RequestHead head;
  // insert adds a further field of the same name, where set would replace the first, so the head
  // really holds three Cookie headers.
  head.insert(http::field::cookie, "gw_workshop=abc");
  head.insert(http::field::cookie, " theme=dark ");
  head.insert(http::field::cookie, "");
  // Blanks around a value are trimmed and the empty header leaves no stray separator.
  EXPECT_EQ(joined_cookies(head), "gw_workshop=abc; theme=dark");
  EXPECT_EQ(joined_cookies(RequestHead{}), "");
}

}  // namespace
}  // namespace web
