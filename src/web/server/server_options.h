// gridwit-web's command line.
#pragma once

#include <string>
#include <vector>

namespace web {

// The most games --games allows: each is a process (see gridwit-web(6) for
// the limits on processes that go with it).
inline constexpr int kMostGames = 10000;

struct ServerOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;
  int games = 0;           // games at once; 0: as many as the machine holds (default_games())
  int idle_minutes = 30;   // a game with no key for this long ends
  int resume_seconds = 120;  // a game waits this long for its dropped page; 0: not at all
  // When every game is taken and a new player comes, a game whose page has
  // sent nothing for this long may give way (as may one whose page is away
  // or never started it).
  int give_way_seconds = 300;
  std::string printer;     // empty: sheets go to the page
  // Limits per client address, beside the global ones: connections that
  // are not yet games, games at once, and new games per minute.
  int address_connections = 16;
  int address_games = 4;
  int address_starts = 12;
  std::vector<std::string> hosts;          // --host: names the Host may give besides the listen address
  std::vector<std::string> trusted_proxies;  // --trust-proxy: addresses whose forwarded headers are believed
  bool workshop = false;            // --workshop: the quiz workshop at /workshop
  std::string workshop_key_file;    // --workshop-key-file: its key from this file (implies --workshop)
  // --metrics-from: addresses besides loopback that may read /metrics
  std::vector<std::string> metrics_from;
  bool quiet = false;               // --quiet: no event lines on standard error
  std::string data_directory;
  bool help = false;
  bool version = false;
};

// Fills `options` from argv[1..]; false with `error` set for the user on a
// usage error.
bool parse_server_options(const std::vector<std::string>& args, ServerOptions& options, std::string& error);

// HOST:PORT, HOST alone being an IPv4 or IPv6 address or a name, an IPv6
// address in brackets when a port follows.
bool parse_listen_address(const std::string& text, std::string& host, unsigned short& port);

}  // namespace web
