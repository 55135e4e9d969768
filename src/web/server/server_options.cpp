/*
 * Reads the command line into ServerOptions in one pass and stops at the first argument it cannot
 * accept. An option with a value takes the next argument, checks it and then stores it, mostly by
 * way of parse_number() or the address helpers. On failure the error text is set, and options
 * keeps what was stored before that point. The help and version options only set a flag, so the
 * arguments after them are still checked.
 */
#include "web/server/server_options.h"

#include <charconv>

#include "web/server/request_origin.h"
#include "web/server/request_rules.h"

namespace web {

namespace {

// The whole text must be the number: for "12x" from_chars stops at the x, p differs from end and
// the result is false. A leading blank or plus sign is refused as well. value may already be
// changed when a number out of range returns false.
bool parse_number(const std::string& text, long min, long max, long& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && p == end && value >= min && value <= max;
}

}  // namespace

// host and port are written only once everything has been checked, so a failure leaves them as
// they were. "[::1]:8080" gives host "::1", without its brackets, and port 8080.
bool parse_listen_address(const std::string& text, std::string& host, unsigned short& port) {
  std::string h;
  std::string p;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    // The length test comes before text[close + 1] is read, so "[::1]" with nothing after the
    // bracket is refused.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    h = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    // Exactly one colon is allowed without brackets: in "::1:8080" nothing tells where the address
    // ends and the port begins.
    if (colon == std::string::npos || text.find(':') != colon) return false;
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
  }
  long n = 0;
  // Port 0 is accepted, but an empty host, as in ":8080", is not.
  if (h.empty() || !parse_number(p, 0, 65535, n)) return false;
  host = h;
  port = static_cast<unsigned short>(n);
  return true;
}

bool parse_server_options(const std::vector<std::string>& args, ServerOptions& options, std::string& error) {
  bool have_directory = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the loop index on, so the value is not read again as an argument of its own; a is
    // still the option's name for the error texts. Whatever follows is taken, even with a leading
    // dash: "--resume -1" gets as far as the range check and fails there.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (a == "--help") {
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (a == "--listen") {
      if (!value(v)) return false;
      if (!parse_listen_address(v, options.host, options.port)) {
        error = "--listen wants HOST:PORT, not " + v;
        return false;
      }
    } else if (a == "--games") {
      if (!value(v)) return false;
      if (!parse_number(v, 1, kMostGames, n)) {
        error = "--games wants a number from 1 to " + std::to_string(kMostGames) + ", not " + v;
        return false;
      }
      options.games = static_cast<int>(n);
    } else if (a == "--idle") {
      if (!value(v)) return false;
      if (!parse_number(v, 1, 24 * 60, n)) {
        error = "--idle wants minutes from 1 to 1440, not " + v;
        return false;
      }
      options.idle_minutes = static_cast<int>(n);
    } else if (a == "--per-address-connections" || a == "--per-address-games" || a == "--per-address-starts") {
      if (!value(v)) return false;
      if (!parse_number(v, 1, 10000, n)) {
        error = a + " wants a number from 1 to 10000, not " + v;
        return false;
      }
      // The condition above lets in just three names, so the last branch can only be
      // --per-address-starts.
      int& limit = a == "--per-address-connections" ? options.address_connections
                   : a == "--per-address-games"     ? options.address_games
                                                    : options.address_starts;
      limit = static_cast<int>(n);
    } else if (a == "--host") {
      if (!value(v)) return false;
      // Two different colon positions mean an IPv6 address; a name may hold no colon at all.
      // "localhost:8080" has a single colon, fits neither and is refused, so no port gets into the
      // list.
      const bool ipv6 = v.find(':') != v.rfind(':') && !normal_address(v).empty();
      const bool name = host_value_is_sound(v) && v.find(':') == std::string::npos;
      if (v != "*" && !ipv6 && !name) {
        error = "--host wants a host name or address, or *, not " + v;
        return false;
      }
      options.hosts.push_back(v);
    } else if (a == "--trust-proxy") {
      if (!value(v)) return false;
      const std::string address = normal_address(v);
      const bool has_port = v.find_first_of("[]") != std::string::npos ||
                            (v.find(':') != std::string::npos && v.find(':') == v.rfind(':'));
      if (address.empty() || has_port) {
        error = "--trust-proxy wants an IP address, not " + v;
        return false;
      }
      options.trusted_proxies.push_back(address);
    } else if (a == "--metrics-from") {
      if (!value(v)) return false;
      const std::string address = normal_address(v);
      if (address.empty() || v.find_first_of("[]") != std::string::npos ||
          (v.find(':') != std::string::npos && v.find(':') == v.rfind(':'))) {
        error = "--metrics-from wants an IP address, not " + v;
        return false;
      }
      options.metrics_from.push_back(address);
    } else if (a == "--quiet") {
      options.quiet = true;
    } else if (a == "--resume") {
      if (!value(v)) return false;
      // Zero is in range here because it stands for not waiting at all.
      if (!parse_number(v, 0, 3600, n)) {
        error = "--resume wants seconds from 0 to 3600, not " + v;
        return false;
      }
      options.resume_seconds = static_cast<int>(n);
    } else if (a == "--give-way-after") {
      if (!value(v)) return false;
      if (!parse_number(v, 1, 24 * 3600, n)) {
        error = "--give-way-after wants seconds from 1 to 86400, not " + v;
        return false;
      }
      options.give_way_seconds = static_cast<int>(n);
    } else if (a == "--workshop") {
      options.workshop = true;
    } else if (a == "--workshop-key-file") {
      if (!value(options.workshop_key_file)) return false;
      if (options.workshop_key_file.empty()) {
        error = "--workshop-key-file wants a file";
        return false;
      }
      options.workshop = true;
    } else if (a == "--printer") {
      if (!value(options.printer)) return false;
      // An empty printer already means that none was given, so an empty argument is an error and
      // not a silent return to that default.
      if (options.printer.empty()) {
        error = "--printer wants a file, a device or |command";
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      // A lone "-" and an empty argument do not come here: they fall through and are taken as the
      // data directory.
      error = "unknown option " + a;
      return false;
    } else if (!have_directory) {
      options.data_directory = a;
      have_directory = true;
    } else {
      error = "only one data directory, not also " + a;
      return false;
    }
  }
  // A missing data directory is no error here; data_directory then stays as the caller passed it.
  return true;
}

}  // namespace web
