/*
 * Packs a byte string and a few open descriptors into one socket message and unpacks them at the
 * other end. Both directions work to the same two limits, kMostPassedDescriptors and
 * kLongestPassedMessage, so whatever the sender lets through fits the receiver's buffers.
 * Descriptors that arrive belong to the caller, who must close them.
 */
#include "web/game/descriptor_passing.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace web {

ssize_t send_with_descriptors(int channel, const std::string& bytes, const int* fds, size_t count, bool wait) {
  // An empty message is refused because the receiver takes a length of 0 for the end of the
  // channel.
  if (count > kMostPassedDescriptors || bytes.empty() || bytes.size() > kLongestPassedMessage) {
    errno = EINVAL;
    return -1;
  }
  iovec io{const_cast<char*>(bytes.data()), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostPassedDescriptors)] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  if (count > 0) {
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * count);
  }
  ssize_t n;
  do {
    n = sendmsg(channel, &msg, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t receive_with_descriptors(int channel, std::string& bytes, std::vector<int>& fds, bool wait) {
  fds.clear();
  bytes.resize(kLongestPassedMessage);
  iovec io{bytes.data(), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostPassedDescriptors)] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  ssize_t n;
  do {
    n = recvmsg(channel, &msg, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    bytes.clear();
    return n;
  }
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The payload is the length less its header: for two descriptors of 4 bytes, 8 / 4 = 2.
    const size_t got = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < got; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      fds.push_back(fd);
    }
  }
  // The descriptors are gathered before this check, so that those which did arrive with a cut
  // message can be closed here instead of leaking.
  if ((msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
    for (int fd : fds) close(fd);
    fds.clear();
    bytes.clear();
    errno = EMSGSIZE;
    return -1;
  }
  bytes.resize(static_cast<size_t>(n));
  return n;
}

}  // namespace web
