// What the server accepts from a browser, as plain functions of the
// request's parts.
#pragma once

#include <string>
#include <string_view>

namespace web {

inline constexpr std::string_view kPagePath = "/";
inline constexpr std::string_view kGamePath = "/game";

// The path of a request target, without its query.
std::string_view target_path(std::string_view target);

// True when the Origin a browser sent names the host and port the request
// came to (Host), over http or https: only the game's own page may start and
// drive a game.
bool origin_matches_host(std::string_view origin, std::string_view host);

// HOST:PORT as the address to open: an IPv6 address in brackets.
std::string page_address(const std::string& host, unsigned short port);

}  // namespace web
