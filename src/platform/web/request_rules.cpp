/*
 * Cuts a request target down to its path, compares an Origin with a Host once both have dropped
 * the scheme's default port, and builds the address to open.
 */
#include "platform/web/request_rules.h"

#include <cctype>

namespace web {

namespace {

bool equal_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, hence the casts to unsigned char.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool starts_with_no_case(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equal_no_case(s.substr(0, prefix.size()), prefix);
}

// A Host value may name the default port or leave it out.
std::string_view without_default_port(std::string_view authority, std::string_view default_port) {
  // A port's colon comes after any closing bracket. In "[::1]" the last colon lies inside the
  // brackets, so the value is returned whole, while "[::1]:80" loses ":80" when the default is 80.
  const size_t colon = authority.rfind(':');
  const size_t bracket = authority.rfind(']');
  if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket)) {
    return authority;
  }
  if (authority.substr(colon + 1) == default_port) return authority.substr(0, colon);
  return authority;
}

}  // namespace

std::string_view target_path(std::string_view target) {
  // The result is a view into the caller's text and must not outlive it.
  const size_t end = target.find_first_of("?#");
  return end == std::string_view::npos ? target : target.substr(0, end);
}

// The Origin's scheme picks the default port for both sides, since a Host value carries no scheme.
// An Origin of "null" has neither scheme and is refused.
bool origin_matches_host(std::string_view origin, std::string_view host) {
  std::string_view rest;
  std::string_view default_port;
  if (starts_with_no_case(origin, "http://")) {
    rest = origin.substr(7);
    default_port = "80";
  } else if (starts_with_no_case(origin, "https://")) {
    rest = origin.substr(8);
    default_port = "443";
  } else {
    return false;
  }
  if (rest.empty() || host.empty()) return false;
  // An origin is scheme://host[:port] and nothing more.
  if (rest.find_first_of("/?#@ \t") != std::string_view::npos) return false;
  return equal_no_case(without_default_port(rest, default_port), without_default_port(host, default_port));
}

std::string page_address(const std::string& host, unsigned short port) {
  // The port comes separately, so a colon in the host means an IPv6 address, which must arrive
  // without brackets.
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace web
