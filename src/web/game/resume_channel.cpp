/*
 * Makes the secret token that ties a page to its game, finds it in a returning page's list of
 * WebSocket protocols, and carries that page's connection between processes. A hand-over is one
 * message: the socket as its single descriptor and the upgrade request as its bytes. The receiver
 * parses the request again and checks the token itself.
 */
#include "web/game/resume_channel.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "web/game/descriptor_passing.h"

namespace web {

namespace {

// The longest upgrade request the server reads, and some room.
constexpr size_t kLongestRequest = 16 * 1024;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // tokens are written in lower case, and only so taken
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool make_game_token(GameToken& token) {
  size_t got = 0;
  while (got < token.size()) {
    // getrandom may give fewer bytes than asked for or be interrupted, so the loop goes on until
    // the token is full.
    const ssize_t n = getrandom(token.data() + got, token.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

bool find_resume_token(std::string_view protocols, GameToken& token, std::string& offered) {
  while (!protocols.empty()) {
    const size_t comma = protocols.find(',');
    const std::string_view one = trimmed(protocols.substr(0, comma));
    protocols = comma == std::string_view::npos ? std::string_view() : protocols.substr(comma + 1);
    // The exact length is what keeps the digit reads below within the entry.
    if (one.size() != kResumeProtocolPrefix.size() + 2 * token.size() ||
        one.substr(0, kResumeProtocolPrefix.size()) != kResumeProtocolPrefix) {
      continue;
    }
    const std::string_view digits = one.substr(kResumeProtocolPrefix.size());
    bool sound = true;
    for (size_t i = 0; i < token.size(); ++i) {
      const int hi = hex_digit(digits[2 * i]);
      const int lo = hex_digit(digits[2 * i + 1]);
      if (hi < 0 || lo < 0) sound = false;
      // Two digits make one byte: "a3" gives 10 and 3, so 0xA3, or 163. The token is overwritten
      // even by an entry that is then rejected, so it counts only when the function returns true.
      token[i] = static_cast<uint8_t>(((hi & 0xF) << 4) | (lo & 0xF));
    }
    if (!sound) continue;
    offered = std::string(one);
    return true;
  }
  return false;
}

bool same_token(const GameToken& a, const GameToken& b) {
  uint8_t differ = 0;
  // Goes through all the bytes without stopping at a difference, so the time taken does not show
  // how many of them matched.
  for (size_t i = 0; i < a.size(); ++i) differ = static_cast<uint8_t>(differ | (a[i] ^ b[i]));
  return differ == 0;
}

bool send_connection(int channel, int socket_fd, const std::string& request) {
  // This limit lies below kLongestPassedMessage (16 KiB against 20 KiB), so a request that passes
  // here always fits one message.
  if (request.empty() || request.size() > kLongestRequest) return false;
  return send_with_descriptors(channel, request, &socket_fd, 1, false) == static_cast<ssize_t>(request.size());
}

bool receive_connection(int channel, int& socket_fd, std::string& request) {
  std::string bytes;
  std::vector<int> fds;
  // Covers an empty channel, an ended one and a message cut short alike; in each case no
  // descriptors are left to close.
  if (receive_with_descriptors(channel, bytes, fds, false) <= 0) return false;
  // A connection is one descriptor with its request; anything else is
  // dropped whole.
  if (fds.size() != 1 || bytes.size() > kLongestRequest) {
    for (int fd : fds) close(fd);
    return false;
  }
  socket_fd = fds.front();
  request = std::move(bytes);
  return true;
}

}  // namespace web
