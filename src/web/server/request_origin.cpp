/*
 * Works out the client address, scheme and host that the rest of the server should use for a
 * request. It starts from the connection's own peer and Host, and lets forwarded headers replace
 * them only when the peer is a trusted proxy. Each forwarded value is checked by itself, and one
 * that fails leaves the earlier value in place.
 */
#include "web/server/request_origin.h"

#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <vector>

namespace web {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The last element of a comma-separated list; the one the nearest proxy
// wrote.
std::string_view last_element(std::string_view list) {
  const size_t comma = list.rfind(',');
  return trim(comma == std::string_view::npos ? list : list.substr(comma + 1));
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view unquoted(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// One element of a Forwarded header: for=...;proto=...;host=...
struct ForwardedElement {
  std::string_view for_;
  std::string_view proto;
  std::string_view host;
};

// Names are matched without regard to case, unknown ones are ignored, and a repeated name keeps
// its last value. The views point into `element`, whose text must outlive the result. For example,
// for="[2001:db8::1]:4711";proto=https gives for_ the bracketed address with its port, quotes
// removed, and proto https.
ForwardedElement parse_forwarded_element(std::string_view element) {
  ForwardedElement out;
  while (!element.empty()) {
    const size_t semi = element.find(';');
    const std::string_view pair = trim(element.substr(0, semi));
    element = semi == std::string_view::npos ? std::string_view() : element.substr(semi + 1);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string name = lower(trim(pair.substr(0, eq)));
    const std::string_view value = unquoted(trim(pair.substr(eq + 1)));
    if (name == "for") out.for_ = value;
    if (name == "proto") out.proto = value;
    if (name == "host") out.host = value;
  }
  return out;
}

bool plain_host_value(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && std::string_view("-._:[]").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string normal_address(std::string_view text) {
  text = trim(text);
  std::string_view bare = text;
  if (!bare.empty() && bare.front() == '[') {
    const size_t close = bare.find(']');
    if (close == std::string_view::npos) return {};
    bare = bare.substr(1, close - 1);
  } else if (bare.find(':') == bare.rfind(':') && bare.find(':') != std::string_view::npos) {
    bare = bare.substr(0, bare.find(':'));  // IPv4 with a port
  }
  // With an error code make_address does not throw, so a word such as "unknown" ends as an empty
  // result.
  boost::system::error_code ec;
  const boost::asio::ip::address a = boost::asio::ip::make_address(std::string(bare), ec);
  if (ec) return {};
  if (a.is_v6() && a.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6()).to_string();
  }
  return a.to_string();
}

RequestOrigin find_request_origin(const std::string& peer, bool peer_is_trusted_proxy, std::string_view host,
                                  const ForwardedHeaders& headers) {
  RequestOrigin origin;
  origin.address = normal_address(peer);
  // A peer that does not parse is kept as given rather than lost.
  if (origin.address.empty()) origin.address = peer;
  origin.host = std::string(host);
  if (!peer_is_trusted_proxy) return origin;
  origin.through_proxy = true;

  std::string_view client;
  std::string_view proto;
  std::string_view forwarded_host;
  // The two header families are never mixed: once X-Forwarded-For has a value, Forwarded is not
  // read, even if X-Forwarded-Proto or X-Forwarded-Host is missing.
  if (!trim(headers.x_forwarded_for).empty()) {
    client = last_element(headers.x_forwarded_for);
    proto = last_element(headers.x_forwarded_proto);
    forwarded_host = last_element(headers.x_forwarded_host);
  } else if (!trim(headers.forwarded).empty()) {
    const ForwardedElement e = parse_forwarded_element(last_element(headers.forwarded));
    client = e.for_;
    proto = e.proto;
    forwarded_host = e.host;
  }
  const std::string address = normal_address(client);
  if (!address.empty()) origin.address = address;
  const std::string scheme = lower(proto);
  if (scheme == "http" || scheme == "https") origin.scheme = scheme;
  if (plain_host_value(forwarded_host)) origin.host = std::string(forwarded_host);
  return origin;
}

}  // namespace web
