// The server's share for each client address: connections that are not
// yet games, games at once, and new games in the last minute. One address
// can take no more than its share, so it can lock no other address out.
// An IPv6 client's share is its /64's: one home or office network gets a
// /64 to itself and picks its addresses in it at will, as a network behind
// one IPv4 address (NAT) shares that address.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>

namespace web {

inline constexpr const char* kTooManyConnections = "Too many connections from your address, try again later.";
inline constexpr const char* kTooManyGames = "Too many games from your address, try again later.";

class AddressLimits {
 public:
  using Clock = std::chrono::steady_clock;

  AddressLimits(int connections, int games, int starts_per_minute)
      : connections_(connections), games_(games), starts_(starts_per_minute) {}

  bool may_connect(const std::string& address) const;
  void connected(const std::string& address);
  void disconnected(const std::string& address);

  // True when `address` has fewer games than its share and has started
  // fewer than its share in the minute before `now`.
  bool may_start_game(const std::string& address, Clock::time_point now);
  void game_started(const std::string& address, Clock::time_point now);
  void game_ended(const std::string& address);

  // The address whose share `address` takes: itself for IPv4, its /64 for
  // IPv6 ("2001:db8:1:2::/64").
  static std::string share_of(const std::string& address);

  // How many addresses are tracked (for tests: none once all is over).
  size_t tracked() const { return by_address_.size(); }

 private:
  struct Counts {
    int connections = 0;
    int games = 0;
    std::deque<Clock::time_point> starts;  // within the last minute, oldest first
  };
  static void drop_old_starts(Counts& c, Clock::time_point now);
  void forget_if_unused(std::map<std::string, Counts>::iterator it);

  int connections_;
  int games_;
  int starts_;
  std::map<std::string, Counts> by_address_;
};

}  // namespace web
