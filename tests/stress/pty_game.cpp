/*
 * Runs the program as a child on a pseudo-terminal, so that a test can type to it, watch its write
 * calls and kill it. A thread reads the screen output throughout, while the test's thread types,
 * polls and waits. The child's end is collected in running(), which stores it in status_; until
 * then status_ is -1, and wait() and kill_now() go by that.
 */
#include "stress/pty_game.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stress {

namespace {

constexpr unsigned kGameSeconds = 300;  // the longest a test may run

}  // namespace

PtyGame::PtyGame(const std::string& binary, const std::string& data_folder, const std::string& work_folder) {
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return;
  if (pid == 0) {
    if (chdir(work_folder.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    // Inherited values could override the 25 by 80 size given to the pseudo-terminal.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    // A time limit of its own, kept across exec: a game whose test died
    // waiting for it ends by itself.
    alarm(kGameSeconds);
    execl(binary.c_str(), binary.c_str(), data_folder.c_str(), static_cast<char*>(nullptr));
    // _exit rather than exit, so that the forked copy neither runs the test program's exit
    // handlers nor flushes its buffers a second time.
    _exit(127);
  }
  pid_ = pid;
  master_ = master;
  // Without a reader the terminal's buffer would fill and the program would block in a write. The
  // 50 ms poll limit lets the thread notice stop_ when no output comes.
  drain_ = std::thread([this] {
    char buffer[4096];
    while (!stop_) {
      struct pollfd p {master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_ += static_cast<size_t>(n);
    }
  });
}

PtyGame::~PtyGame() {
  if (running()) {
    kill_now();
    wait(5000);
  }
  stop_ = true;
  // The thread reads from master_, so it is joined before the descriptor is closed.
  if (drain_.joinable()) drain_.join();
  if (master_ >= 0) close(master_);
}

void PtyGame::type(std::string_view bytes) {
  while (!bytes.empty()) {
    // One write may take only part of the bytes, so the rest is offered again.
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

long PtyGame::write_calls() const {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid_));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  long calls = -1;
  char line[128];
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, "syscw:", 6) == 0) calls = std::atol(line + 6);
  std::fclose(f);
  return calls;
}

bool PtyGame::running() {
  if (pid_ <= 0 || status_ != -1) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

void PtyGame::kill_now() {
  // Once the child has been collected its number may go to another process, so no signal is sent
  // after status_ is set.
  if (pid_ > 0 && status_ == -1) ::kill(pid_, SIGKILL);
}

int PtyGame::wait(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (running()) {
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status_;
}

}  // namespace stress
