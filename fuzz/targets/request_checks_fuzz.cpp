// A request from anyone, as the server reads it: the head parsed in pieces,
// then every check a request passes before a route sees it (the head's
// status, the Host, the Origin, the forwarded headers, the WebSocket key,
// a resume token). Each check answers within its promises whatever it is
// given.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <string>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "web/server/request_head.h"
#include "web/server/request_origin.h"
#include "web/server/request_rules.h"
#include "web/game/resume_channel.h"

namespace fuzz {

namespace {

namespace http = boost::beast::http;

// Built from pointer and length without copying, so the result is valid only as long as the bytes
// behind s.
std::string_view view(boost::beast::string_view s) { return std::string_view(s.data(), s.size()); }

// Every value of a header, joined by commas, as the server reads it.
std::string joined(const web::RequestHead& head, std::string_view name) {
  // A comma is added only once out holds something: "a" and "b" give "a,b", an empty value
  // followed by "b" gives just "b", and a header that is absent gives an empty string.
  std::string out;
  for (auto [it, end] = head.equal_range(boost::beast::string_view(name.data(), name.size())); it != end; ++it) {
    if (!out.empty()) out += ',';
    out += view(it->value());
  }
  return out;
}

// True for an empty string and false for capital A to F; the length is for the caller to check.
bool is_lower_hex(std::string_view s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Call this only for a head that head_status answered with 0: the single sound Host and the
// version 1.0 or 1.1 checked first are what that answer has to guarantee.
void check_head(const web::RequestHead& head) {
  const std::string_view host = view(head[http::field::host]);
  FUZZ_CHECK(head.count(http::field::host) == 1 && web::host_value_is_sound(host));
  FUZZ_CHECK(head.version() == 10 || head.version() == 11);
  const std::string_view target = view(head.target());
  const std::string_view path = web::target_path(target);
  FUZZ_CHECK(path.size() <= target.size());
  const std::string_view authority = web::target_authority(target);
  FUZZ_CHECK(authority.empty() || web::host_value_is_sound(authority));

  // An odd target length means trusted: "/" has 1 byte and is trusted, "/a" has 2 and is not.
  const bool trusted = (target.size() & 1) != 0;  // both ways, from the input
  const std::string forwarded = joined(head, "Forwarded");
  const std::string for_ = joined(head, "X-Forwarded-For");
  const std::string proto = joined(head, "X-Forwarded-Proto");
  const std::string fhost = joined(head, "X-Forwarded-Host");
  // An authority in the target takes the place of the Host value.
  const web::RequestOrigin origin = web::find_request_origin("192.0.2.7", trusted, authority.empty() ? host : authority,
                                                             web::ForwardedHeaders{forwarded, for_, proto, fhost});
  FUZZ_CHECK(origin.scheme == "http" || origin.scheme == "https");
  // Normalising the address again must change nothing.
  FUZZ_CHECK(!origin.address.empty() && web::normal_address(origin.address) == origin.address);
  // Without trust, the forwarded headers must leave both the peer's address and the plain scheme
  // as they were.
  FUZZ_CHECK(trusted || (origin.address == "192.0.2.7" && origin.scheme == "http"));
  const std::vector<std::string> allowed = {"127.0.0.1", "localhost", "::1"};
  if (web::host_is_allowed(origin.host, allowed)) FUZZ_CHECK(web::host_value_is_sound(origin.host));
  const std::string_view browser_origin = view(head[http::field::origin]);
  if (web::origin_matches(browser_origin, origin)) FUZZ_CHECK(!origin.host.empty());

  const std::string_view key = view(head[http::field::sec_websocket_key]);
  // The key is 16 bytes in base64: six groups of four characters, padding included, make 24.
  if (web::websocket_key_is_sound(key)) FUZZ_CHECK(key.size() == 24);
  web::GameToken token{};
  std::string offered;
  if (web::find_resume_token(view(head[http::field::sec_websocket_protocol]), token, offered)) {
    // The length is checked first, so the substr below cannot start past the end.
    FUZZ_CHECK(offered.size() == web::kResumeProtocolPrefix.size() + 32);
    FUZZ_CHECK(offered.rfind(web::kResumeProtocolPrefix, 0) == 0);
    FUZZ_CHECK(is_lower_hex(std::string_view(offered).substr(web::kResumeProtocolPrefix.size())));
  }
  const std::string cookies = web::joined_cookies(head);
  FUZZ_CHECK(cookies.size() <= joined(head, "Cookie").size() + 2 * head.count(http::field::cookie));
}

}  // namespace

int request_checks(const uint8_t* data, size_t size) {
  // Byte 0 says how the head arrives: in pieces of (byte 0 % 64) + 1 bytes.
  if (size == 0) return 0;
  // The added 1 keeps a piece from being empty, which would leave the loop below without progress;
  // 63 gives 64 and 64 gives 1 again.
  const size_t piece = static_cast<size_t>(data[0] % 64) + 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  http::request_parser<http::empty_body> parser;
  parser.header_limit(web::kLongestHead);
  boost::beast::error_code ec;
  std::string buffered;
  size_t at = 0;
  while (!ec && !parser.is_header_done() && at < input.size()) {
    buffered += input.substr(at, piece);
    at += piece;
    // The parser may take only part of what it is offered. The rest stays in buffered and is
    // offered again with the next piece in front of it. Wanting more is no failure, so that code
    // is cleared; otherwise the loop would stop at the first incomplete piece.
    const size_t used = parser.put(boost::asio::buffer(buffered), ec);
    if (ec == http::error::need_more) ec = {};
    buffered.erase(0, used);
  }
  // Reached on a parse error, or with ec clear when the input ran out first.
  if (!parser.is_header_done()) {
    const int status = web::head_read_status(ec, parser.get(), buffered);
    FUZZ_CHECK(status == 0 || status == 400 || status == 414 || status == 431 || status == 505);
    return status != 0 ? 1 : 0;
  }
  const int status = web::head_status(parser.get());
  FUZZ_CHECK(status == 0 || status == 400 || status == 501 || status == 505);
  if (status != 0) return 1;
  check_head(parser.get());
  return 0;
}

}  // namespace fuzz
