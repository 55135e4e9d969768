#include "web/game/resume_channel.h"

#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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
  for (size_t i = 0; i < a.size(); ++i) differ = static_cast<uint8_t>(differ | (a[i] ^ b[i]));
  return differ == 0;
}

bool send_connection(int channel, int socket_fd, const std::string& request) {
  if (request.empty() || request.size() > kLongestRequest) return false;
  iovec io{const_cast<char*>(request.data()), request.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &socket_fd, sizeof(int));
  ssize_t n;
  do {
    n = sendmsg(channel, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(request.size());
}

bool receive_connection(int channel, int& socket_fd, std::string& request) {
  std::vector<char> buffer(kLongestRequest);
  iovec io{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  ssize_t n;
  do {
    n = recvmsg(channel, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  int fd = -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int))) {
      std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
    }
  }
  if (fd < 0) return false;
  if ((msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
    close(fd);
    return false;
  }
  socket_fd = fd;
  request.assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

}  // namespace web
