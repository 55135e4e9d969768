// The checks every request's head passes before a route sees it: the
// answers HTTP gives to a head that is malformed, too long or of a kind
// this server does not speak. Plain functions of what was read, so that
// the tests and the fuzzer reach them without a socket.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/system/error_code.hpp>
#include <string>
#include <string_view>

namespace web {

// A request's method, target, version and headers, whatever its body.
using RequestHead = boost::beast::http::request_header<>;

// The longest request head (request line and headers) the server reads.
inline constexpr size_t kLongestHead = 8 * 1024;

// The status for a head the parser could not read (`error`), given what it
// read of it (`partial`: its method, target and version once the request
// line was whole) and the bytes received and not yet parsed: 414 for a
// request line longer than kLongestHead, 431 for headers that are, 505 for
// a version other than 1.0 and 1.1, 400 for a malformed head; 0 when the
// client went away or was too slow, which is answered by closing.
int head_read_status(const boost::system::error_code& error, const RequestHead& partial, std::string_view received);

// The status for a head the parser read whole: 505 for a version other
// than 1.0 and 1.1, 400 for a missing, doubled or malformed Host, a
// doubled header that may come only once (Origin, Sec-WebSocket-Key, ...),
// or a message whose length cannot be known, 501 for a transfer coding
// other than chunked; 0 when the head is sound.
int head_status(const RequestHead& head);

// The request's Cookie headers as one value: a client may send its cookies
// in several headers, which read as one joined by "; ".
std::string joined_cookies(const RequestHead& head);

}  // namespace web
