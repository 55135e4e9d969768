/*
 * Checks with literal inputs and results how a request target is cut down to its path, which
 * Origin values count as the page's own for a given Host, and how an address and port become a
 * page URL.
 */
#include "platform/web/request_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace web {
namespace {

TEST(RequestRulesTest, TargetPathDropsTheQuery) {
  EXPECT_EQ(target_path("/"), "/");
  EXPECT_EQ(target_path("/?mono=1"), "/");
  EXPECT_EQ(target_path("/game#x"), "/game");
  // Dot segments come back as they stand: only the query or fragment is cut off.
  EXPECT_EQ(target_path("/../etc/passwd"), "/../etc/passwd");
}

TEST(RequestRulesTest, OnlyThePagesOwnOriginMatches) {
  struct Case {
    const char* origin;
    const char* host;
    bool match;
  };
  // Letter case is ignored and a scheme's default port may be left out on either side, so https
  // with :443 equals a bare host. A trailing slash, a user part, another scheme or an empty side
  // is no match.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
      {"http://LOCALHOST:8080", "localhost:8080", true},
      {"https://quiz.example:443", "quiz.example", true},
      {"http://quiz.example", "quiz.example:80", true},
      {"http://[::1]:8080", "[::1]:8080", true},
      {"http://127.0.0.1:8081", "127.0.0.1:8080", false},
      {"http://evil.example", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080.evil.example", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080/", "127.0.0.1:8080", false},
      {"http://user@127.0.0.1:8080", "127.0.0.1:8080", false},
      {"null", "127.0.0.1:8080", false},
      {"", "127.0.0.1:8080", false},
      {"file://127.0.0.1:8080", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(origin_matches_host(c.origin, c.host), c.match) << c.origin << " " << c.host;
}

TEST(RequestRulesTest, PageAddress) {
  EXPECT_EQ(page_address("127.0.0.1", 8080), "http://127.0.0.1:8080/");
  // An IPv6 address gets brackets, which keep its own colons apart from the one before the port.
  EXPECT_EQ(page_address("::1", 9000), "http://[::1]:9000/");
}

}  // namespace
}  // namespace web
