// The server's end of the game starter's channel, in its event loop: start
// orders wait in a queue while the channel is full (the accept loop never
// waits on the starter), and the starter's reports come back as calls.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "web/server/game_starter.h"

namespace web {

class StarterChannel {
 public:
  struct Reports {
    std::function<void(uint64_t id, pid_t pid)> started;
    std::function<void(uint64_t id)> failed;
    std::function<void(pid_t pid, int wait_status)> ended;
  };

  StarterChannel(boost::asio::io_context& ioc, Reports reports);
  ~StarterChannel();
  StarterChannel(const StarterChannel&) = delete;
  StarterChannel& operator=(const StarterChannel&) = delete;

  // Serves the starter on `fd` (which stays the caller's) from now on;
  // orders still queued go to it.
  void attach(int fd);
  // The starter is gone: what it had said is read, then the channel is let
  // go. The orders it never read are failed.
  void detach();

  // Orders the game `order` with copies of `socket`, `resume_channel` and
  // `activity` (-1: none).
  void start(const StarterMessage& order, int socket, int resume_channel, int activity = -1);
  void signal_games(int signal);

 private:
  struct Order {
    uint64_t id;  // 0: a signal
    std::string bytes;
    std::vector<int> fds;
  };
  void queue(Order order);
  void flush();
  void read();
  // Reads every report already there; false at the channel's end.
  bool take_reports();

  Reports reports_;
  boost::asio::posix::stream_descriptor stream_;
  boost::asio::steady_timer retry_;
  std::deque<Order> queue_;
  bool writing_ = false;
  bool detaching_ = false;
  // Messages that went to the starter, and whose starts it has not yet
  // answered; failed if it dies.
  std::vector<uint64_t> unanswered_;
};

}  // namespace web
