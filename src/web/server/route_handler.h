// A page of its own that the server serves beside the game: every request
// whose path is the handler's prefix or lies under it goes to the handler,
// whole (its body read up to the limit the handler sets for its head), and
// the handler's answer goes back as it is. The server knows nothing of what
// the page does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/server/request_origin.h"

namespace web {

struct HandlerRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target's path, without its query
  std::string query;   // what follows '?', without it
  // Every header, the name in lower case; a header sent more than once
  // has its values joined by commas (Cookie headers by "; ").
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  RequestOrigin origin;  // the client's address, scheme and host

  // The header's value, empty when it was not sent.
  std::string_view header(std::string_view lower_case_name) const {
    for (const auto& [name, value] : headers)
      if (name == lower_case_name) return value;
    return {};
  }
};

struct HandlerResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // Set-Cookie, Content-Disposition, ...
};

class RouteHandler {
 public:
  virtual ~RouteHandler() = default;
  // "/workshop": the handler takes "/workshop" and "/workshop/...".
  virtual std::string_view prefix() const = 0;
  // The longest body the request of `head` may carry (`head` has no body
  // yet): what its route needs, and nothing for a request that is refused
  // whatever its body, so that no stranger's bytes are held. A longer body
  // is not read: it is answered 413, or by handle() given the head alone
  // when the limit is 0.
  virtual size_t body_limit(const HandlerRequest& head) = 0;
  virtual HandlerResponse handle(const HandlerRequest& request) = 0;
};

// True when `path` is `prefix` or lies under it.
inline bool path_is_under(std::string_view path, std::string_view prefix) {
  if (path.substr(0, prefix.size()) != prefix) return false;
  return path.size() == prefix.size() || path[prefix.size()] == '/';
}

}  // namespace web
