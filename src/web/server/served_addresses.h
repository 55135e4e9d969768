// The addresses a server's page is opened at, to tell the people who play.
#pragma once

#include <string>
#include <vector>

namespace web {

// The page's addresses for a server listening on `host`:`port`. A server on
// every IPv4 address (0.0.0.0) is reached at each of `machine_addresses`
// that is not a loopback address, or at 127.0.0.1 when there is none; any
// other host is named as it is.
std::vector<std::string> served_addresses(const std::string& host, unsigned short port,
                                          const std::vector<std::string>& machine_addresses);

// The IPv4 addresses of this machine's interfaces that are up, in the
// order the system lists them, each once.
std::vector<std::string> machine_ipv4_addresses();

}  // namespace web
