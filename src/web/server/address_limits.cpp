/*
 * Keeps a tally of connections, running games and recent starts for each address and answers
 * whether one more fits. The may_ calls reserve nothing: a caller asks first, then records with
 * connected or game_started, and later undoes that with disconnected or game_ended. An entry is
 * dropped once it holds nothing.
 */
#include "web/server/address_limits.h"

#include <boost/asio/ip/address.hpp>
#include <iterator>

namespace web {

namespace {
constexpr auto kStartWindow = std::chrono::minutes(1);
}  // namespace

// An IPv6 address is cut to its first 64 bits, since one host can usually pick freely among the
// rest. IPv4-mapped ones are left whole: their IPv4 part lies in the bytes zeroed here, so they
// would all share one tally.
std::string AddressLimits::share_of(const std::string& address) {
  boost::system::error_code ec;
  const boost::asio::ip::address a = boost::asio::ip::make_address(address, ec);
  if (ec || !a.is_v6() || a.to_v6().is_v4_mapped()) return address;
  boost::asio::ip::address_v6::bytes_type bytes = a.to_v6().to_bytes();
  for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return boost::asio::ip::make_address_v6(bytes).to_string() + "/64";
}

bool AddressLimits::may_connect(const std::string& address) const {
  auto it = by_address_.find(share_of(address));
  return it == by_address_.end() || it->second.connections < connections_;
}

void AddressLimits::connected(const std::string& address) { ++by_address_[share_of(address)].connections; }

void AddressLimits::disconnected(const std::string& address) {
  auto it = by_address_.find(share_of(address));
  if (it == by_address_.end()) return;
  if (it->second.connections > 0) --it->second.connections;
  forget_if_unused(it);
}

// Starts are appended in time order, so the oldest is in front and the loop can stop at the first
// recent one.
void AddressLimits::drop_old_starts(Counts& c, Clock::time_point now) {
  while (!c.starts.empty() && now - c.starts.front() >= kStartWindow) c.starts.pop_front();
}

bool AddressLimits::may_start_game(const std::string& address, Clock::time_point now) {
  auto it = by_address_.find(share_of(address));
  if (it == by_address_.end()) return true;
  drop_old_starts(it->second, now);
  // Worked out before forget_if_unused, which may erase the entry `it` points to.
  const bool ok = it->second.games < games_ && it->second.starts.size() < static_cast<size_t>(starts_);
  forget_if_unused(it);
  return ok;
}

void AddressLimits::game_started(const std::string& address, Clock::time_point now) {
  // Addresses whose last start has aged go, so the map does not grow with
  // every address ever seen.
  for (auto it = by_address_.begin(); it != by_address_.end();) {
    // Taken first because the entry may be erased; erasing from a map leaves other iterators
    // valid.
    auto next = std::next(it);
    drop_old_starts(it->second, now);
    forget_if_unused(it);
    it = next;
  }
  // Looked up after the sweep, which would erase a fresh, still empty entry and leave `c`
  // dangling.
  Counts& c = by_address_[share_of(address)];
  drop_old_starts(c, now);
  ++c.games;
  c.starts.push_back(now);
}

void AddressLimits::game_ended(const std::string& address) {
  auto it = by_address_.find(share_of(address));
  if (it == by_address_.end()) return;
  if (it->second.games > 0) --it->second.games;
  forget_if_unused(it);
}

// Recent starts keep an entry alive after its last game, so quick restarts still count. `it` must
// not be used after this call.
void AddressLimits::forget_if_unused(std::map<std::string, Counts>::iterator it) {
  const Counts& c = it->second;
  if (c.connections == 0 && c.games == 0 && c.starts.empty()) by_address_.erase(it);
}

}  // namespace web
