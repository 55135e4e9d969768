/*
 * Checks the functions that read an HTTP request's target, Origin, Host and WebSocket key, and the
 * one that builds the page's address. The tables set accepted values beside near misses that
 * differ in one detail, so loosening a rule shows up as a failing row.
 */
#include "web/server/request_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace web {
namespace {

TEST(RequestRulesTest, TargetPathDropsTheQuery) {
  EXPECT_EQ(target_path("/"), "/");
  EXPECT_EQ(target_path("/?mono=1"), "/");
  EXPECT_EQ(target_path("/game#x"), "/game");
  // The path is cut, not resolved: the dots come back as they were sent.
  EXPECT_EQ(target_path("/../etc/passwd"), "/../etc/passwd");
}

TEST(RequestRulesTest, OnlyThePagesOwnOriginMatches) {
  struct Case {
    const char* origin;
    const char* host;
    bool match;
  };
  // A missing port counts as the scheme's default, so https with :443 equals a bare host and http
  // without a port equals :80. Case is ignored in names. A trailing slash or a user part makes the
  // Origin fail.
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

TEST(RequestRulesTest, AbsoluteFormTargets) {
  EXPECT_EQ(target_path("http://127.0.0.1:8080/game?x"), "/game");
  EXPECT_EQ(target_path("HTTPS://quiz.example"), "/");
  EXPECT_EQ(target_path("http://quiz.example?mono=1"), "/");
  // Only http and https targets are taken apart; another scheme comes back whole.
  EXPECT_EQ(target_path("file:///etc/passwd"), "file:///etc/passwd");
  EXPECT_EQ(target_authority("http://127.0.0.1:8080/game"), "127.0.0.1:8080");
  EXPECT_EQ(target_authority("https://[::1]?x"), "[::1]");
  EXPECT_EQ(target_authority("/game"), "");
}

TEST(RequestRulesTest, OnlyTheServersOwnHosts) {
  const std::vector<std::string> allowed = {"localhost", "127.0.0.1", "::1", "Quiz.Example", "[2001:db8::1]"};
  struct Case {
    const char* host;
    bool ok;
  };
  // An IPv6 host needs its brackets here, so "::1" fails although the list holds it. A colon must
  // be followed by a port, and 65535 passes where 65536 does not.
  const std::vector<Case> cases = {
      {"localhost:8080", true},  {"127.0.0.1", true},       {"[::1]:80", true},        {"quiz.example", true},
      {"[2001:DB8::1]:443", true}, {"evil.example", false}, {"127.0.0.1.evil.example", false},
      {"", false},               {"127.0.0.1:", false},    {"127.0.0.1:80x", false},  {"me@127.0.0.1", false},
      {"127.0.0.1/x", false},    {"[::1", false},          {"::1", false},            {"127.0.0.1:123456", false},
      {"127.0.0.1:99999", false}, {"127.0.0.1:65536", false}, {"[::1]:70000", false},  {"127.0.0.1:65535", true},
  };
  for (const Case& c : cases) EXPECT_EQ(host_is_allowed(c.host, allowed), c.ok) << c.host;
  // The star admits any host name, but an empty Host is still refused.
  EXPECT_TRUE(host_is_allowed("anything.example:1", {"*"}));
  EXPECT_FALSE(host_is_allowed("", {"*"}));
}

TEST(RequestRulesTest, WebSocketKeysAreSixteenBytes) {
  EXPECT_TRUE(websocket_key_is_sound("dGhlIHNhbXBsZSBub25jZQ=="));
  // Sixteen bytes make 22 base64 characters and "==". The 22nd character holds two data bits and
  // four spare ones that must be zero: Q (010000) passes, R (010001) does not. The row ending in a
  // single "=" is 17 bytes long.
  for (const char* bad : {"", "dGhlIHNhbXBsZSBub25jZQ", "dGhlIHNhbXBsZSBub25jZR==", "dGhlIHNhbXBsZSBub25j*Q==",
                          "dGhlIHNhbXBsZSBub25jZQ==x", "dGhlIHNhbXBsZSBub25jZSE=", " dGhlIHNhbXBsZSBub25jZQ="}) {
    EXPECT_FALSE(websocket_key_is_sound(bad)) << bad;
  }
}

TEST(RequestRulesTest, TheOriginIsTheSchemeAndHostTheClientSees) {
  RequestOrigin plain{"10.0.0.1", "http", "127.0.0.1:8080", false};
  RequestOrigin tls{"10.0.0.1", "https", "quiz.example", true};
  EXPECT_TRUE(origin_matches("http://127.0.0.1:8080", plain));
  // Here the scheme counts too: this row differs from the accepted one above only in https.
  EXPECT_FALSE(origin_matches("https://127.0.0.1:8080", plain));
  EXPECT_TRUE(origin_matches("https://quiz.example", tls));
  EXPECT_TRUE(origin_matches("https://quiz.example:443", tls));
  EXPECT_FALSE(origin_matches("http://quiz.example", tls));
}

TEST(RequestRulesTest, PageAddress) {
  EXPECT_EQ(page_address("127.0.0.1", 8080), "http://127.0.0.1:8080/");
  EXPECT_EQ(page_address("::1", 9000), "http://[::1]:9000/");
}

}  // namespace
}  // namespace web
