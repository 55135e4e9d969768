/*
 * Checks how a request's address, scheme and host are worked out, and how connections and games
 * are counted per address. The origin cases are rows of one table. The limiter cases drive one
 * AddressLimits object through a run of calls, so an expectation depends on the calls above it.
 * Times are passed in as offsets from t0, so the minute is tested without waiting.
 */
#include "web/server/request_origin.h"

#include <gtest/gtest.h>

#include <vector>

#include "web/server/address_limits.h"

namespace web {
namespace {

TEST(RequestOriginTest, ForwardedHeadersOnlyFromATrustedProxy) {
  struct Case {
    const char* peer;
    bool trusted;
    ForwardedHeaders headers;
    const char* address;
    const char* scheme;
    const char* host;
  };
  // An untrusted peer's headers change nothing. From a trusted one each value falls back on its
  // own: "2001:db8::5" is taken as the address while the empty scheme and host stay http and h:1.
  const std::vector<Case> cases = {
      {"127.0.0.2", false, {"", "10.0.0.1", "https", "evil.example"}, "127.0.0.2", "http", "h:1"},
      {"::ffff:127.0.0.2", false, {}, "127.0.0.2", "http", "h:1"},
      {"127.0.0.1", true, {}, "127.0.0.1", "http", "h:1"},
      {"127.0.0.1", true, {"", "10.0.0.1", "https", "quiz.example"}, "10.0.0.1", "https", "quiz.example"},
      // The client's own X-Forwarded-For comes first; the proxy adds the
      // address it saw last.
      {"127.0.0.1", true, {"", "6.6.6.6, 10.0.0.1", "http,https", "a.example,quiz.example:8443"}, "10.0.0.1",
       "https", "quiz.example:8443"},
      {"127.0.0.1", true, {"", "2001:db8::5", "", ""}, "2001:db8::5", "http", "h:1"},
      {"127.0.0.1", true, {"", "not an address", "gopher", "bad host/"}, "127.0.0.1", "http", "h:1"},
      {"127.0.0.1", true, {"for=6.6.6.6, for=\"[2001:db8::9]:4711\";proto=https;host=quiz.example", "", "", ""},
       "2001:db8::9", "https", "quiz.example"},
      {"127.0.0.1", true, {"For=10.0.0.3:99;Proto=HTTP", "", "", ""}, "10.0.0.3", "http", "h:1"},
      // X-Forwarded-For, which the proxy always writes, wins over a
      // Forwarded header it may only pass on.
      {"127.0.0.1", true, {"for=6.6.6.6", "10.0.0.1", "", ""}, "10.0.0.1", "http", "h:1"},
  };
  for (const Case& c : cases) {
    const RequestOrigin o = find_request_origin(c.peer, c.trusted, "h:1", c.headers);
    EXPECT_EQ(o.address, c.address) << c.peer << " " << c.headers.x_forwarded_for << c.headers.forwarded;
    EXPECT_EQ(o.scheme, c.scheme) << c.headers.x_forwarded_proto << c.headers.forwarded;
    EXPECT_EQ(o.host, c.host) << c.headers.x_forwarded_host << c.headers.forwarded;
    // This follows the trust in the peer, not the headers: the third row has none and still
    // expects true.
    EXPECT_EQ(o.through_proxy, c.trusted);
  }
}

TEST(AddressLimitsTest, EachShareIsOfOneAddressAlone) {
  AddressLimits limits(2, 2, 3);
  const auto t0 = AddressLimits::Clock::now();
  limits.connected("a");
  limits.connected("a");
  EXPECT_FALSE(limits.may_connect("a"));
  EXPECT_TRUE(limits.may_connect("b"));
  limits.disconnected("a");
  EXPECT_TRUE(limits.may_connect("a"));
  limits.disconnected("a");

  limits.game_started("a", t0);
  limits.game_started("a", t0);
  EXPECT_FALSE(limits.may_start_game("a", t0));  // two at once
  EXPECT_TRUE(limits.may_start_game("b", t0));
  limits.game_ended("a");
  EXPECT_TRUE(limits.may_start_game("a", t0));
  // The third start. At 59 s the starts at 0, 0 and 1 s fill the limit of three although no game
  // runs; at 61 s the first two are over a minute old.
  limits.game_started("a", t0 + std::chrono::seconds(1));
  limits.game_ended("a");
  limits.game_ended("a");
  // Three begun within the minute, none left running.
  EXPECT_FALSE(limits.may_start_game("a", t0 + std::chrono::seconds(59)));
  EXPECT_TRUE(limits.may_start_game("a", t0 + std::chrono::seconds(61)));
  // Nothing kept of an address once its minute is over.
  limits.game_started("b", t0 + std::chrono::seconds(121));
  // The start of "b" is still within its minute though its game is over, so "b" is the one address
  // tracked; the last start of "a" is 120 s old.
  limits.game_ended("b");
  EXPECT_EQ(limits.tracked(), 1u);
}

TEST(AddressLimitsTest, AnIpv6NetworkOfA64SharesOneShare) {
  // IPv6 addresses are cut to their first four groups. IPv4, IPv4-mapped and unreadable addresses
  // each stand for themselves, unchanged.
  EXPECT_EQ(AddressLimits::share_of("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64");
  EXPECT_EQ(AddressLimits::share_of("2001:db8:1:2::"), "2001:db8:1:2::/64");
  EXPECT_EQ(AddressLimits::share_of("192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(AddressLimits::share_of("::ffff:192.0.2.7"), "::ffff:192.0.2.7");
  EXPECT_EQ(AddressLimits::share_of("not an address"), "not an address");
  AddressLimits limits(2, 2, 3);
  const auto t0 = AddressLimits::Clock::now();
  limits.connected("2001:db8:1:2::1");
  limits.connected("2001:db8:1:2::2");
  EXPECT_FALSE(limits.may_connect("2001:db8:1:2:ffff::3"));
  EXPECT_TRUE(limits.may_connect("2001:db8:1:3::1"));  // the next /64
  limits.game_started("2001:db8:1:2::a", t0);
  limits.game_started("2001:db8:1:2::b", t0);
  EXPECT_FALSE(limits.may_start_game("2001:db8:1:2::c", t0));
  limits.game_ended("2001:db8:1:2::c");  // any address of the /64 ends one of its games
  EXPECT_TRUE(limits.may_start_game("2001:db8:1:2::a", t0));
}

}  // namespace
}  // namespace web
