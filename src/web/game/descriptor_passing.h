// Messages with file descriptors over an AF_UNIX SOCK_SEQPACKET socket
// (SCM_RIGHTS): the server hands game connections to the game starter this
// way, the starter reports on the games it made, and a game takes back the
// connection of a page that returned (resume_channel.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace web {

inline constexpr size_t kMostPassedDescriptors = 4;
// The longest message: a game's start with its upgrade request.
inline constexpr size_t kLongestPassedMessage = 20 * 1024;

// Sends `bytes` with `fds` (copies of them travel; the caller keeps its
// own) as one message; -1 with errno set (EAGAIN when the channel is full
// and `wait` is false).
ssize_t send_with_descriptors(int channel, const std::string& bytes, const int* fds, size_t count, bool wait);
// Takes one message, and the descriptors that came with it (close-on-exec);
// 0 at the end of the channel, -1 with errno set (EAGAIN: nothing there
// when `wait` is false). A message cut short is dropped with its
// descriptors and read as EMSGSIZE.
ssize_t receive_with_descriptors(int channel, std::string& bytes, std::vector<int>& fds, bool wait);

}  // namespace web
