#include "web/server/game_starter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "web/game/child_game.h"
#include "web/game/descriptor_passing.h"
#include "web/game/inherited_descriptors.h"

namespace web {

namespace {

// The starter's process name; its games are named gridwit-web.
constexpr const char* kStarterName = "gw-web-starter";

// The fixed part of a message; the folder and the request follow it.
struct Head {
  uint8_t kind;
  uint8_t ipv6;
  uint8_t unused[2];
  int32_t number;
  uint64_t id;
  int32_t grace_seconds;
  uint32_t folder_size;
  uint8_t token[16];
  int32_t wait_status;
  uint32_t unused_end;
};
static_assert(sizeof(Head) == 48);

// Sends a report to the server, waiting for room: the server reads its
// channel whenever there is something on it.
void report(int channel, StarterMessage::Kind kind, uint64_t id, int32_t number, int32_t wait_status = 0) {
  StarterMessage m;
  m.kind = kind;
  m.id = id;
  m.number = number;
  m.wait_status = wait_status;
  if (send_with_descriptors(channel, encode_starter_message(m), nullptr, 0, true) < 0 && errno != EINTR) _exit(0);
}

void close_all(const std::vector<int>& fds) {
  for (int fd : fds) close(fd);
}

// Forks the game of a start message; its connection, resume channel and
// activity record are `fds`.
pid_t fork_game(const StarterMessage& m, const std::vector<int>& fds, const GameRunner& run_game) {
  const bool with_activity = m.number == kWithActivity;
  const size_t expected = 1 + (m.grace_seconds > 0 ? 1 : 0) + (with_activity ? 1 : 0);
  if (fds.size() != expected) return -1;
  // A stop that comes during the fork waits until the game has its own
  // handlers.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_NAME, "gridwit-web", 0, 0, 0);
    UpgradeRequest request;
    // The game makes its working folder (the server named it, or an ended
    // game left it empty).
    if ((mkdir(m.folder.c_str(), 0700) != 0 && errno != EEXIST) || chdir(m.folder.c_str()) != 0 ||
        !parse_upgrade_request(m.request, request))
      _exit(1);
    ResumeSetup resume;
    if (m.grace_seconds > 0) {
      resume.channel = fds[1];
      resume.token = m.token;
      resume.grace_seconds = m.grace_seconds;
    }
    GameActivity* activity = with_activity ? map_activity(fds.back()) : nullptr;
    run_child_game(fds[0], m.ipv6, request, run_game, LinkTimes{}, resume, activity);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return pid;
}

}  // namespace

std::string encode_starter_message(const StarterMessage& message) {
  Head head{};
  head.kind = static_cast<uint8_t>(message.kind);
  head.ipv6 = message.ipv6 ? 1 : 0;
  head.number = message.number;
  head.id = message.id;
  head.grace_seconds = message.grace_seconds;
  head.wait_status = message.wait_status;
  head.folder_size = static_cast<uint32_t>(message.folder.size());
  std::memcpy(head.token, message.token.data(), sizeof(head.token));
  std::string out(reinterpret_cast<const char*>(&head), sizeof(head));
  out += message.folder;
  out += message.request;
  return out;
}

bool decode_starter_message(const std::string& bytes, StarterMessage& message) {
  Head head{};
  if (bytes.size() < sizeof(head)) return false;
  std::memcpy(&head, bytes.data(), sizeof(head));
  if (head.kind < static_cast<uint8_t>(StarterMessage::Kind::kStart) ||
      head.kind > static_cast<uint8_t>(StarterMessage::Kind::kEnded) || head.folder_size > bytes.size() - sizeof(head))
    return false;
  message.kind = static_cast<StarterMessage::Kind>(head.kind);
  message.ipv6 = head.ipv6 != 0;
  message.number = head.number;
  message.id = head.id;
  message.grace_seconds = head.grace_seconds;
  message.wait_status = head.wait_status;
  std::memcpy(message.token.data(), head.token, sizeof(head.token));
  message.folder = bytes.substr(sizeof(head), head.folder_size);
  message.request = bytes.substr(sizeof(head) + head.folder_size);
  return true;
}

GameStarter::~GameStarter() { finish(); }

bool GameStarter::launch(const GameRunner& run_game, std::string& error) {
  // The games of a starter that died are this process's to reap.
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    error = std::string("cannot make the game starter's channel: ") + std::strerror(errno);
    return false;
  }
  // The starter has its name from its first moment (a process list tells
  // it from the games at once); this process keeps its own.
  char own_name[16] = {};
  prctl(PR_GET_NAME, own_name, 0, 0, 0);
  prctl(PR_SET_NAME, kStarterName, 0, 0, 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pair[0]);
    run_game_starter(pair[1], run_game);
  }
  prctl(PR_SET_NAME, own_name, 0, 0, 0);
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    error = std::string("cannot start the game starter: ") + std::strerror(errno);
    return false;
  }
  pid_ = pid;
  channel_ = pair[0];
  return true;
}

bool GameStarter::relaunch(std::string& error) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    error = std::string("cannot make the game starter's channel: ") + std::strerror(errno);
    return false;
  }
  // Everything the child needs is made before the fork: the server has
  // threads, and between fork and exec only async-signal-safe calls are
  // sound.
  std::vector<std::string> args = {"gridwit-web", kGameStarterFlag};
  args.insert(args.end(), args_.begin(), args_.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int keep[] = {kGameStarterChannel};
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  const pid_t pid = fork();
  if (pid == 0) {
    if (pair[1] == kGameStarterChannel) {
      fcntl(pair[1], F_SETFD, 0);
    } else if (dup2(pair[1], kGameStarterChannel) < 0) {
      _exit(127);
    }
    close_inherited_descriptors(keep, 1);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    error = std::string("cannot start the game starter: ") + std::strerror(errno);
    return false;
  }
  pid_ = pid;
  channel_ = pair[0];
  return true;
}

void GameStarter::lost() {
  if (channel_ >= 0) close(channel_);
  channel_ = -1;
  pid_ = -1;
}

void GameStarter::finish() {
  if (channel_ >= 0) close(channel_);
  channel_ = -1;
  if (pid_ <= 0) return;
  // The starter ends as soon as it reads the channel's end.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const pid_t got = waitpid(pid_, nullptr, WNOHANG);
    if (got == pid_ || (got < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

void run_game_starter(int channel, const GameRunner& run_game) {
  prctl(PR_SET_NAME, kStarterName, 0, 0, 0);
  // A Ctrl-C at the terminal is for the server and the games: the server
  // ends the starter when it is done.
  signal(SIGINT, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child, nullptr);
  const int ended = signalfd(-1, &child, SFD_CLOEXEC | SFD_NONBLOCK);
  if (ended < 0) _exit(1);
  const int keep[] = {channel, ended};
  close_inherited_descriptors(keep, 2);

  std::set<pid_t> games;
  std::string bytes;
  std::vector<int> fds;
  StarterMessage m;
  for (;;) {
    pollfd p[2] = {{channel, POLLIN, 0}, {ended, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      _exit(1);
    }
    if (p[1].revents != 0) {
      signalfd_siginfo info;
      while (read(ended, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
      }
      for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) break;
        if (games.erase(pid) > 0) report(channel, StarterMessage::Kind::kEnded, 0, pid, status);
      }
    }
    if (p[0].revents == 0) continue;
    for (;;) {
      const ssize_t n = receive_with_descriptors(channel, bytes, fds, false);
      if (n == 0) _exit(0);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n < 0 && errno == EMSGSIZE) continue;
      if (n < 0) _exit(0);
      if (!decode_starter_message(bytes, m)) {
        close_all(fds);
        continue;
      }
      if (m.kind == StarterMessage::Kind::kSignal) {
        close_all(fds);
        for (pid_t pid : games) kill(pid, m.number);
      } else if (m.kind == StarterMessage::Kind::kStart) {
        const pid_t pid = fork_game(m, fds, run_game);
        close_all(fds);
        if (pid > 0) games.insert(pid);
        report(channel, pid > 0 ? StarterMessage::Kind::kStarted : StarterMessage::Kind::kFailed, m.id, pid);
      } else {
        close_all(fds);
      }
    }
  }
}

}  // namespace web
