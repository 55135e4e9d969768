#include "web/server/request_head.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <cctype>
#include <iterator>
#include <vector>

#include "web/server/request_rules.h"

namespace web {

namespace http = boost::beast::http;

namespace {

std::string_view view(boost::beast::string_view s) { return std::string_view(s.data(), s.size()); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool equal_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

size_t count(const RequestHead& head, http::field name) {
  auto [first, end] = head.equal_range(name);
  return static_cast<size_t>(std::distance(first, end));
}

// Headers that say one thing each: a second copy makes the request
// ambiguous (which Origin is it?), so it is refused rather than guessed.
constexpr http::field kSingleHeaders[] = {
    http::field::host,
    http::field::origin,
    http::field::content_length,
    http::field::sec_websocket_key,
    http::field::sec_websocket_version,
};

// 400 or 501 for a Transfer-Encoding the server cannot frame or decode,
// 0 for none or plain chunked. Every Transfer-Encoding header counts, as
// one list.
int transfer_coding_status(const RequestHead& head) {
  std::vector<std::string_view> codings;
  for (auto [it, end] = head.equal_range(http::field::transfer_encoding); it != end; ++it) {
    std::string_view list = view(it->value());
    while (true) {
      const size_t comma = list.find(',');
      const std::string_view one = trim(list.substr(0, comma));
      if (!one.empty()) codings.push_back(one);
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  if (count(head, http::field::transfer_encoding) == 0) return 0;
  // A 1.0 request has no chunked framing; without chunked last the
  // body's end cannot be known; Content-Length beside it is a smuggler's
  // trick. Each leaves the connection's framing unknown.
  if (head.version() < 11 || codings.empty() || !equal_no_case(codings.back(), "chunked")) return 400;
  if (count(head, http::field::content_length) != 0) return 400;
  for (size_t i = 0; i + 1 < codings.size(); ++i) {
    if (equal_no_case(codings[i], "chunked")) return 400;  // chunked once only
  }
  return codings.size() == 1 ? 0 : 501;  // compressed bodies are not taken
}

// The request line of `received` is longer than the head may be.
bool request_line_too_long(std::string_view received) {
  const size_t end = received.find('\n');
  return end == std::string_view::npos ? received.size() >= kLongestHead : end >= kLongestHead;
}

// The request line of `received` ends in a well-formed version, HTTP/d.d:
// one the parser refused only for being other than 1.0 and 1.1.
bool names_another_version(std::string_view received) {
  std::string_view line = received.substr(0, received.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() < 9 || line[line.size() - 9] != ' ') return false;
  const std::string_view version = line.substr(line.size() - 8);
  return version.substr(0, 5) == "HTTP/" && std::isdigit(static_cast<unsigned char>(version[5])) != 0 &&
         version[6] == '.' && std::isdigit(static_cast<unsigned char>(version[7])) != 0 && version != "HTTP/1.0" &&
         version != "HTTP/1.1";
}

}  // namespace

int head_read_status(const boost::system::error_code& error, const RequestHead& partial, std::string_view received) {
  if (!error) return 0;
  if (error == http::error::header_limit || error == http::error::buffer_overflow) {
    const bool line_read = !partial.target().empty();
    return !line_read && request_line_too_long(received) ? 414 : 431;
  }
  if (error == http::error::bad_version && names_another_version(received)) return 505;
  const boost::system::error_code beast_error = http::error::end_of_stream;
  if (error.category() == beast_error.category() && error != http::error::end_of_stream &&
      error != http::error::partial_message && error != http::error::need_more) {
    return 400;
  }
  return 0;
}

int head_status(const RequestHead& head) {
  if (head.version() != 10 && head.version() != 11) return 505;
  for (http::field name : kSingleHeaders) {
    if (count(head, name) > 1) return 400;
  }
  // Every request names the host it is for, once (an absolute-form
  // target's authority stands for it).
  auto host = head.find(http::field::host);
  if (host == head.end() || !host_value_is_sound(view(host->value()))) return 400;
  const std::string_view target = view(head.target());
  const std::string_view authority = target_authority(target);
  if (!authority.empty() && !host_value_is_sound(authority)) return 400;
  // A path, an http address, or * for OPTIONS (RFC 9112 3.2).
  const bool asterisk = target == "*" && head.method() == http::verb::options;
  if (target.empty() || (target.front() != '/' && authority.empty() && !asterisk)) return 400;
  return transfer_coding_status(head);
}

std::string joined_cookies(const RequestHead& head) {
  std::string out;
  for (auto [it, end] = head.equal_range(http::field::cookie); it != end; ++it) {
    const std::string_view value = trim(view(it->value()));
    if (value.empty()) continue;
    if (!out.empty()) out += "; ";
    out += value;
  }
  return out;
}

}  // namespace web
