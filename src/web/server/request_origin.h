// Who sent a request and to what address, after a trusted reverse proxy's
// forwarded headers are taken into account: what every check of a request
// (the Host, the Origin, the limits per client address) and every handler
// of a page works from.
#pragma once

#include <string>
#include <string_view>

namespace web {

struct RequestOrigin {
  std::string address;          // the client's IP address, e.g. "192.168.1.7" or "2001:db8::1"
  std::string scheme = "http";  // "http" or "https", as the client's browser sees the page
  std::string host;             // the Host the client asked for, with its port when it gave one
  bool through_proxy = false;   // the request came through a trusted proxy
};

// The headers of one request that name its client; each is every value of
// that header joined by commas, empty when absent.
struct ForwardedHeaders {
  std::string_view forwarded;
  std::string_view x_forwarded_for;
  std::string_view x_forwarded_proto;
  std::string_view x_forwarded_host;
};

// The origin of a request that came from `peer` (the connection's remote
// address) and asked for `host`. Only when the peer is a trusted proxy are
// the forwarded headers believed: the client's address is the last one the
// proxy added (X-Forwarded-For, else the last element of Forwarded), and
// the scheme and host come from X-Forwarded-Proto and X-Forwarded-Host (or
// Forwarded's proto and host) when the proxy sent them.
RequestOrigin find_request_origin(const std::string& peer, bool peer_is_trusted_proxy, std::string_view host,
                                  const ForwardedHeaders& headers);

// An IP address in its usual text form (an IPv4 address mapped into IPv6
// as plain IPv4), or empty when `text` is no address. Brackets and a port
// after them, and a port after an IPv4 address, are dropped.
std::string normal_address(std::string_view text);

}  // namespace web
