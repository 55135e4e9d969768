// A gridwit-web server of the tests' own, in a child process on a free
// loopback port, with a page handler of the test's choosing, and plain HTTP
// requests to it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "web/server/route_handler.h"
#include "web/server/server_options.h"

namespace web {

class TestServer {
 public:
  // Starts the server with `options` (its port chosen by the system) and
  // `pages`; each game plays `game` (by default: waits for the link to go).
  explicit TestServer(ServerOptions options, RouteHandler* pages = nullptr);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  bool started() const { return port_ != 0; }
  unsigned short port() const { return port_; }
  pid_t pid() const { return pid_; }
  // The whole answer (head and body) to `method target`, or "" when the
  // connection failed or no answer came within `seconds`.
  std::string request(const std::string& method, const std::string& target, int seconds = 30) const;
  // SIGTERM, then the exit status as waitpid gives it; -1 on a timeout.
  int stop();

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
};

}  // namespace web
