/*
 * Works out which addresses to tell players for a listening server, and lists the IPv4 addresses
 * of the machine's interfaces. The interface list comes in as an argument, so the choice of
 * addresses depends on the arguments alone.
 */
#include "web/server/served_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

#include "web/server/request_rules.h"

namespace web {

std::vector<std::string> served_addresses(const std::string& host, unsigned short port,
                                          const std::vector<std::string>& machine_addresses) {
  if (host != "0.0.0.0") return {page_address(host, port)};
  std::vector<std::string> addresses;
  for (const std::string& address : machine_addresses) {
    in_addr ip{};
    if (inet_pton(AF_INET, address.c_str(), &ip) != 1) continue;
    if ((ntohl(ip.s_addr) >> 24) == 127) continue;
    const std::string page = page_address(address, port);
    if (std::find(addresses.begin(), addresses.end(), page) == addresses.end()) addresses.push_back(page);
  }
  if (addresses.empty()) addresses.push_back(page_address("127.0.0.1", port));
  return addresses;
}

std::vector<std::string> machine_ipv4_addresses() {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // An interface may have no address at all, so the null test has to come before the family is
    // read.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_UP) == 0) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* ip = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text) == nullptr) continue;
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
  }
  freeifaddrs(list);
  return addresses;
}

}  // namespace web
