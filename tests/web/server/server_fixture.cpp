/*
 * Runs a game server in a forked child and sends it plain HTTP requests over loopback. The child
 * reports its address through a pipe, and the constructor reads the port from that line. Ending
 * the child goes through stop(), with SIGKILL from the destructor as the last resort.
 */
#include "server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "web/server/game_server.h"

namespace web {

namespace {

// Polls every 10 ms, as waitpid has no time limit of its own; -1 means the time ran out.
int wait_with_deadline(pid_t pid, std::chrono::seconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

}  // namespace

TestServer::TestServer(ServerOptions options, RouteHandler* pages) {
  options.port = 0;
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    auto game = [](console::MessageLink&, bool) { return 0; };
    std::string error;
    GameStarter starter({});
    if (!starter.launch(game, error)) _exit(4);
    const int code = serve_games(options, starter, [&](const std::string& address) {
      const std::string line = address + "\n";
      if (write(ready[1], line.data(), line.size()) < 0) _exit(3);
    }, error, pages);
    if (code != 0) std::fprintf(stderr, "test server: %s\n", error.c_str());
    _exit(code);
  }
  // With this copy of the writing end open, a child that died early would never show as end of
  // file, and the loop below would wait its full 30 s.
  close(ready[1]);
  std::string address;
  pollfd p{ready[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 30000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') address += c;
  close(ready[0]);
  // "http://127.0.0.1:PORT/"
  const size_t colon = address.rfind(':');
  // The last colon stands before the port, and stoi stops at the slash. With no address read,
  // port_ stays 0 and started() is false.
  if (colon != std::string::npos) port_ = static_cast<unsigned short>(std::stoi(address.substr(colon + 1)));
}

TestServer::~TestServer() {
  if (pid_ > 0 && stop() == -1) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

int TestServer::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const int status = wait_with_deadline(pid_, std::chrono::seconds(60));
  // A reaped pid may be reused, so it is forgotten; after a timeout it is kept for the destructor
  // to kill.
  if (status != -1) pid_ = -1;
  return status;
}

std::string TestServer::request(const std::string& method, const std::string& target, int seconds) const {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port_);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0) {
    // "Connection: close" lets the end of the stream mark the end of the answer.
    const std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                             "\r\nConnection: close\r\n\r\n";
    if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
      pollfd p{fd, POLLIN, 0};
      char buffer[4096];
      while (poll(&p, 1, seconds * 1000) == 1) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
      }
    }
  }
  close(fd);
  return answer;
}

}  // namespace web
