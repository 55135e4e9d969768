/*
 * Checks that an exception leaving a route handler costs one request and not the server. The
 * throwing handler is plugged into a test server, which must answer 500 each time, then still
 * serve the handler's good path and the front page, and finally stop with exit status 0.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>

#include "server_fixture.h"

namespace web {
namespace {

// Throws on every request under /boom, as a fault deep in a page's code
// would: a standard exception, or something else.
class ThrowingPages : public RouteHandler {
 public:
  std::string_view prefix() const override { return "/boom"; }
  size_t body_limit(const HandlerRequest&) override { return 1024; }
  HandlerResponse handle(const HandlerRequest& request) override {
    // An int is no std::exception, so a catch of that type alone would let it through.
    if (request.path == "/boom/int") throw 42;
    if (request.path == "/boom/ok") return HandlerResponse{200, "text/plain; charset=utf-8", "fine\n", {}};
    throw std::runtime_error("the handler failed");
  }
};

TEST(ContainedErrorsTest, AHandlerThatThrowsIsAnswered500AndTheServerGoesOn) {
  ThrowingPages pages;
  TestServer server(ServerOptions{}, &pages);
  ASSERT_TRUE(server.started());
  for (const char* target : {"/boom", "/boom/int", "/boom/again"}) {
    const std::string answer = server.request("GET", target);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 500") << target << ": " << answer;
  }
  EXPECT_NE(server.request("GET", "/boom/ok").find("\r\n\r\nfine\n"), std::string::npos);
  EXPECT_EQ(server.request("GET", "/").substr(0, 12), "HTTP/1.1 200");
  const int status = server.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace web
