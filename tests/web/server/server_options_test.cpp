/*
 * Checks the command line parser: the defaults, a value for each option, the edges of the ranges
 * and the refused forms. Accepted lines are compared field by field with the ServerOptions they
 * fill, while refused ones must return false and also leave a message. The last test tries the
 * splitting of a listen address by itself.
 */
#include "web/server/server_options.h"

#include <gtest/gtest.h>

namespace web {
namespace {

TEST(ServerOptionsTest, DefaultsAndEveryOption) {
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(parse_server_options({}, o, error));
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.port, 8080);
  EXPECT_EQ(o.games, 0);  // the machine's room, found at start
  EXPECT_EQ(o.idle_minutes, 30);
  EXPECT_EQ(o.resume_seconds, 120);
  EXPECT_TRUE(o.printer.empty());
  EXPECT_TRUE(o.data_directory.empty());

  EXPECT_EQ(o.give_way_seconds, 300);
  // One --listen value fills both host and port, and the argument without an option name becomes
  // the data directory. A --resume of 0 is allowed, unlike a --give-way-after of 0.
  ASSERT_TRUE(parse_server_options({"--listen", "0.0.0.0:9000", "--games", "4", "--idle", "5", "--resume", "0",
                                    "--give-way-after", "45", "--printer", "|lp", "quizzes"},
                                   o, error))
      << error;
  EXPECT_EQ(o.host, "0.0.0.0");
  EXPECT_EQ(o.port, 9000);
  EXPECT_EQ(o.games, 4);
  EXPECT_EQ(o.idle_minutes, 5);
  EXPECT_EQ(o.resume_seconds, 0);
  EXPECT_EQ(o.give_way_seconds, 45);
  EXPECT_EQ(o.printer, "|lp");
  EXPECT_EQ(o.data_directory, "quizzes");
  ServerOptions many;
  // 10000 is the highest count accepted; 10001 is among the usage errors below.
  ASSERT_TRUE(parse_server_options({"--games", "10000"}, many, error)) << error;
  EXPECT_EQ(many.games, 10000);
  EXPECT_EQ(o.address_connections, 16);
  EXPECT_EQ(o.address_games, 4);
  EXPECT_EQ(o.address_starts, 12);
  EXPECT_TRUE(o.hosts.empty());
  EXPECT_TRUE(o.trusted_proxies.empty());

  // --host and --trust-proxy may be repeated, and each use adds to its list in the order given.
  // The brackets of an IPv6 host are kept.
  ASSERT_TRUE(parse_server_options({"--per-address-connections", "8", "--per-address-games", "2",
                                    "--per-address-starts", "30", "--host", "quiz.example", "--host", "*",
                                    "--host", "[2001:db8::1]", "--trust-proxy", "127.0.0.1", "--trust-proxy",
                                    "::1"},
                                   o, error))
      << error;
  EXPECT_EQ(o.address_connections, 8);
  EXPECT_EQ(o.address_games, 2);
  EXPECT_EQ(o.address_starts, 30);
  EXPECT_EQ(o.hosts, (std::vector<std::string>{"quiz.example", "*", "[2001:db8::1]"}));
  EXPECT_EQ(o.trusted_proxies, (std::vector<std::string>{"127.0.0.1", "::1"}));
}

TEST(ServerOptionsTest, UsageErrors) {
  // "::1:80" fails because an IPv6 address needs brackets before a port. --host takes a name
  // without a port, and --trust-proxy and --metrics-from take bare IP addresses, so a name or a
  // port is refused. Two plain arguments fail as there is one data directory.
  const std::vector<std::vector<std::string>> bad = {
      {"--listen"},          {"--listen", "8080"},      {"--listen", "host:"},  {"--listen", ":80"},
      {"--listen", "h:99999"}, {"--listen", "::1:80"},  {"--games", "0"},       {"--games", "x"},
      {"--games", "10001"},
      {"--idle", "-1"},      {"--printer", ""},          {"--colour"},           {"a", "b"},
      {"--per-address-games", "0"}, {"--per-address-starts", "x"}, {"--per-address-connections"},
      {"--host", ""},        {"--host", "quiz.example:80"}, {"--host", "a/b"},   {"--trust-proxy", "nginx"},
      {"--trust-proxy", "127.0.0.1:80"}, {"--trust-proxy", "[::1]"}, {"--metrics-from", "prometheus"},
      {"--metrics-from", "10.0.0.1:9090"}, {"--metrics-from"},
      {"--resume"},          {"--resume", "-1"},        {"--resume", "3601"},   {"--resume", "2m"},
      {"--give-way-after"},  {"--give-way-after", "0"}, {"--give-way-after", "86401"},
  };
  for (const auto& args : bad) {
    // Fresh for each row, so a message left by an earlier row cannot satisfy the check.
    ServerOptions o;
    std::string error;
    EXPECT_FALSE(parse_server_options(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(ServerOptionsTest, MetricsAddressesAndQuiet) {
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(parse_server_options({}, o, error));
  EXPECT_TRUE(o.metrics_from.empty());
  EXPECT_FALSE(o.quiet);
  ASSERT_TRUE(parse_server_options({"--metrics-from", "10.0.0.5", "--metrics-from", "::ffff:10.0.0.6", "--quiet"}, o,
                                   error))
      << error;
  // An IPv4-mapped address is stored in its plain form, the form find_request_origin also gives
  // for such a peer.
  EXPECT_EQ(o.metrics_from, (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
  EXPECT_TRUE(o.quiet);
}

TEST(ServerOptionsTest, ListenAddresses) {
  std::string host;
  unsigned short port = 0;
  // The brackets only set the address apart from the port and are not part of the host.
  ASSERT_TRUE(parse_listen_address("[::1]:8080", host, port));
  EXPECT_EQ(host, "::1");
  EXPECT_EQ(port, 8080);
  // Port 0 is accepted, as it asks the system for a free port.
  ASSERT_TRUE(parse_listen_address("quiz.local:0", host, port));
  EXPECT_EQ(host, "quiz.local");
  EXPECT_EQ(port, 0);
}

}  // namespace
}  // namespace web
