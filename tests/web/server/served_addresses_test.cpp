#include "web/server/served_addresses.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace web {
namespace {

using Addresses = std::vector<std::string>;

TEST(ServedAddressesTest, EveryIpv4AddressBecomesTheMachinesOwnAddresses) {
  struct Case {
    const char* host;
    Addresses machine;
    Addresses expected;
  } cases[] = {
      // A classroom's server: each non-loopback address once, in order.
      {"0.0.0.0", {"127.0.0.1", "192.168.1.20", "10.0.0.5", "192.168.1.20"},
       {"http://192.168.1.20:8080/", "http://10.0.0.5:8080/"}},
      // Only loopback (or nothing) on the machine: the loopback address.
      {"0.0.0.0", {"127.0.0.1", "127.0.1.1"}, {"http://127.0.0.1:8080/"}},
      {"0.0.0.0", {}, {"http://127.0.0.1:8080/"}},
      // Any other host is the address as given.
      {"192.168.1.20", {"10.0.0.5"}, {"http://192.168.1.20:8080/"}},
      {"127.0.0.1", {"10.0.0.5"}, {"http://127.0.0.1:8080/"}},
      {"::1", {"10.0.0.5"}, {"http://[::1]:8080/"}},
      {"quiz.example", {"10.0.0.5"}, {"http://quiz.example:8080/"}},
  };
  for (const Case& c : cases) EXPECT_EQ(served_addresses(c.host, 8080, c.machine), c.expected) << c.host;
}

TEST(ServedAddressesTest, TheMachinesAddressesAreIpv4AndEachOnce) {
  const Addresses addresses = machine_ipv4_addresses();
  for (size_t i = 0; i < addresses.size(); ++i) {
    in_addr ip{};
    EXPECT_EQ(inet_pton(AF_INET, addresses[i].c_str(), &ip), 1) << addresses[i];
    for (size_t j = 0; j < i; ++j) EXPECT_NE(addresses[i], addresses[j]);
  }
  // The loopback interface is up on every machine that runs the tests.
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
}

}  // namespace
}  // namespace web
