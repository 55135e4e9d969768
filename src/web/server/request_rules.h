// What the server accepts from a browser, as plain functions of the
// request's parts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "web/server/request_origin.h"

namespace web {

inline constexpr std::string_view kPagePath = "/";
inline constexpr std::string_view kGamePath = "/game";
inline constexpr std::string_view kMetricsPath = "/metrics";

// The path of a request target, without its query. An absolute-form
// target (http://host/path) is served as its path.
std::string_view target_path(std::string_view target);

// The authority of an absolute-form target (http://HOST:PORT/...), which
// stands for the Host header; empty for a target of the usual form.
std::string_view target_authority(std::string_view target);

// True when a Host header value is one host[:port] and nothing else.
bool host_value_is_sound(std::string_view host);

// True when `host` (a Host value, its port ignored) is one of `allowed`
// (names or addresses, IPv6 with or without brackets, in any case), or
// `allowed` holds "*".
bool host_is_allowed(std::string_view host, const std::vector<std::string>& allowed);

// True when a Sec-WebSocket-Key is the base64 of 16 bytes, as a browser
// makes it.
bool websocket_key_is_sound(std::string_view key);

// True when the Origin a browser sent is the scheme and host of `request`:
// the page was served from there, so only the game's own page may start
// and drive a game.
bool origin_matches(std::string_view origin, const RequestOrigin& request);

// True when the Origin a browser sent names the host and port the request
// came to (Host), over http or https: only the game's own page may start and
// drive a game.
bool origin_matches_host(std::string_view origin, std::string_view host);

// HOST:PORT as the address to open: an IPv6 address in brackets.
std::string page_address(const std::string& host, unsigned short port);

}  // namespace web
