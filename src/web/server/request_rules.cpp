/*
 * Holds the text rules for a request's target, Host, Origin and WebSocket key, and writes the
 * address of the server's own page. The Host rules build on each other: a value is first checked
 * for form, and only then is its name taken out and compared with the allowed ones. Origins are
 * compared with the Host after the scheme's default port is dropped from both. Everything works on
 * the arguments alone, with no shared state.
 */
#include "web/server/request_rules.h"

#include <cctype>

namespace web {

namespace {

bool equal_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, hence the casts.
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
  const size_t colon = authority.rfind(':');
  const size_t bracket = authority.rfind(']');
  // The last colon starts a port only when it comes after the closing bracket. In "[::1]" it is at
  // 2 and the bracket at 4, so nothing is cut; in "[::1]:80" it is at 5.
  if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket)) {
    return authority;
  }
  if (authority.substr(colon + 1) == default_port) return authority.substr(0, colon);
  return authority;
}

// The scheme's length ("http://" or "https://") of an absolute-form
// target, else 0.
size_t absolute_scheme_length(std::string_view target) {
  if (starts_with_no_case(target, "http://")) return 7;
  if (starts_with_no_case(target, "https://")) return 8;
  return 0;
}

std::string_view without_brackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

// A Host value's host alone: brackets and port dropped.
std::string_view host_name(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    return close == std::string_view::npos ? host : host.substr(1, close - 1);
  }
  const size_t colon = host.find(':');
  return colon == std::string_view::npos ? host : host.substr(0, colon);
}

bool is_base64_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/';
}

}  // namespace

std::string_view target_path(std::string_view target) {
  if (const size_t scheme = absolute_scheme_length(target); scheme != 0) {
    const size_t path = target.find_first_of("/?#", scheme);
    if (path == std::string_view::npos || target[path] != '/') return kPagePath;
    target = target.substr(path);
  }
  const size_t end = target.find_first_of("?#");
  return end == std::string_view::npos ? target : target.substr(0, end);
}

std::string_view target_authority(std::string_view target) {
  const size_t scheme = absolute_scheme_length(target);
  if (scheme == 0) return {};
  const size_t end = target.find_first_of("/?#", scheme);
  return target.substr(scheme, end == std::string_view::npos ? std::string_view::npos : end - scheme);
}

// Checks form only: the characters between brackets are limited to those of an IP address, but not
// parsed as one.
bool host_value_is_sound(std::string_view host) {
  if (host.empty()) return false;
  std::string_view port;
  if (host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : host.substr(1, close - 1)) {
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.') return false;
    }
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    port = rest.empty() ? rest : rest.substr(1);
  } else {
    // Cutting at the first colon also refuses an IPv6 address without brackets: its further colons
    // land in the port, where only digits pass, or its name is empty.
    const size_t colon = host.find(':');
    const std::string_view name = host.substr(0, colon);
    if (name.empty()) return false;
    for (char c : name) {
      if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '.' && c != '_') return false;
    }
    port = colon == std::string_view::npos ? std::string_view() : host.substr(colon + 1);
    if (colon != std::string_view::npos && port.empty()) return false;
  }
  // Five digits at most keep the sum below from overflowing; 65535 passes and 65536 does not. No
  // port leaves the number 0, which passes.
  if (port.size() > 5) return false;
  unsigned number = 0;
  for (char c : port) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number <= 65535;
}

bool host_is_allowed(std::string_view host, const std::vector<std::string>& allowed) {
  // The form is checked before the list, so even "*" does not admit a malformed Host, and
  // host_name can rely on brackets being closed.
  if (!host_value_is_sound(host)) return false;
  const std::string_view name = host_name(host);
  for (const std::string& a : allowed) {
    // Ports play no part: "[::1]:8080" is compared as "::1" and matches an entry "::1" or "[::1]",
    // whereas an entry "localhost:8080" matches nothing.
    if (a == "*" || equal_no_case(without_brackets(a), name)) return true;
  }
  return false;
}

bool websocket_key_is_sound(std::string_view key) {
  // 16 bytes are 22 characters of base64 and "=="; the last character
  // carries 2 bits, so its low 4 bits are 0 (A, Q, g or w).
  if (key.size() != 24 || key.substr(22) != "==") return false;
  for (char c : key.substr(0, 22)) {
    if (!is_base64_char(c)) return false;
  }
  return std::string_view("AQgw").find(key[21]) != std::string_view::npos;
}

bool origin_matches(std::string_view origin, const RequestOrigin& request) {
  const std::string_view scheme = request.scheme == "https" ? "https://" : "http://";
  if (!starts_with_no_case(origin, scheme)) return false;
  return origin_matches_host(origin, request.host);
}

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
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace web
