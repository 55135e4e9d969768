/*
 * Sends start orders and signals to the starter over a socket without blocking the event loop, and
 * turns its reports into calls of the Reports functions. start() and signal_games() queue an
 * encoded message, flush() sends it, and a start's id then waits in unanswered_ until
 * take_reports() reads its answer. While writing_ is true, a wait for room or for the retry timer
 * is pending and flush() leaves the queue alone. detach() turns what is still queued or unanswered
 * into failed calls.
 */
#include "web/server/starter_channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "web/game/descriptor_passing.h"

namespace web {

namespace net = boost::asio;

StarterChannel::StarterChannel(net::io_context& ioc, Reports reports)
    : reports_(std::move(reports)), stream_(ioc), retry_(ioc) {}

// release() lets go of the descriptor without closing it, since it belongs to the caller of
// attach(); the queued copies are this object's own and are closed.
StarterChannel::~StarterChannel() {
  if (stream_.is_open()) stream_.release();
  for (Order& o : queue_)
    for (int fd : o.fds) close(fd);
}

void StarterChannel::attach(int fd) {
  if (stream_.is_open()) stream_.release();
  boost::system::error_code ec;
  stream_.assign(fd, ec);
  if (ec) return;
  stream_.non_blocking(true, ec);
  writing_ = false;
  read();
  flush();
}

void StarterChannel::detach() {
  // A report read here may end the server's last game, which detaches.
  if (detaching_) return;
  detaching_ = true;
  if (stream_.is_open()) {
    // Reports already in the socket are taken first, so a start that was answered is not failed
    // below.
    take_reports();
    boost::system::error_code ignored;
    stream_.cancel(ignored);
    stream_.release();
  }
  retry_.cancel();
  writing_ = false;
  std::vector<uint64_t> failed;
  // The ids move to a local list and the queue is emptied before the first failed() call, so a
  // callback that orders again does not disturb the loop.
  failed.swap(unanswered_);
  for (Order& o : queue_) {
    for (int fd : o.fds) close(fd);
    if (o.id != 0) failed.push_back(o.id);
  }
  queue_.clear();
  for (uint64_t id : failed) reports_.failed(id);
  detaching_ = false;
}

void StarterChannel::start(const StarterMessage& order, int socket, int resume_channel, int activity) {
  Order o{order.id, encode_starter_message(order), {}};
  for (int fd : {socket, resume_channel, activity}) {
    if (fd < 0) continue;
    // An order can wait in the queue after the caller has closed its own descriptors, so it holds
    // duplicates.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
      for (int c : o.fds) close(c);
      reports_.failed(order.id);
      return;
    }
    o.fds.push_back(copy);
  }
  queue(std::move(o));
}

void StarterChannel::signal_games(int signal) {
  StarterMessage m;
  m.kind = StarterMessage::Kind::kSignal;
  m.number = signal;
  queue(Order{0, encode_starter_message(m), {}});
}

void StarterChannel::queue(Order order) {
  queue_.push_back(std::move(order));
  flush();
}

void StarterChannel::flush() {
  if (writing_ || !stream_.is_open()) return;
  while (!queue_.empty()) {
    Order& o = queue_.front();
    const ssize_t n = send_with_descriptors(stream_.native_handle(), o.bytes, o.fds.data(), o.fds.size(), false);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      writing_ = true;
      stream_.async_wait(net::posix::stream_descriptor::wait_write, [this](boost::system::error_code ec) {
        writing_ = false;
        if (!ec) flush();
      });
      return;
    }
    if (n < 0 && (errno == ETOOMANYREFS || errno == ENOBUFS || errno == ENOMEM)) {
      // Too many descriptors on their way for now: once the starter has
      // taken some.
      writing_ = true;
      retry_.expires_after(std::chrono::milliseconds(10));
      retry_.async_wait([this](boost::system::error_code ec) {
        writing_ = false;
        if (!ec) flush();
      });
      return;
    }
    // Sent, or refused for good (the starter is gone: its death is seen
    // by SIGCHLD, and detach() fails what it never read).
    if (n < 0) return;
    for (int fd : o.fds) close(fd);
    // A signal (id 0) gets no answer, so it is not waited for.
    if (o.id != 0) unanswered_.push_back(o.id);
    queue_.pop_front();
  }
}

void StarterChannel::read() {
  stream_.async_wait(net::posix::stream_descriptor::wait_read, [this](boost::system::error_code ec) {
    if (ec) return;
    if (take_reports()) read();
  });
}

bool StarterChannel::take_reports() {
  std::string bytes;
  std::vector<int> fds;
  for (;;) {
    const ssize_t n = receive_with_descriptors(stream_.native_handle(), bytes, fds, false);
    for (int fd : fds) close(fd);
    if (n == 0) return false;
    // An empty socket ends the pass but not the channel; on other errors than these, false keeps
    // read() from waiting again.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EMSGSIZE;
    StarterMessage m;
    if (!decode_starter_message(bytes, m)) continue;
    if (m.kind == StarterMessage::Kind::kStarted || m.kind == StarterMessage::Kind::kFailed) {
      auto it = std::find(unanswered_.begin(), unanswered_.end(), m.id);
      // An id that is not waiting, such as one already answered, is dropped, so each start is
      // reported once.
      if (it == unanswered_.end()) continue;
      unanswered_.erase(it);
      if (m.kind == StarterMessage::Kind::kStarted)
        reports_.started(m.id, m.number);
      else
        reports_.failed(m.id);
    } else if (m.kind == StarterMessage::Kind::kEnded) {
      reports_.ended(m.number, m.wait_status);
    }
  }
}

}  // namespace web
