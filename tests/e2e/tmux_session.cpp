/*
 * Runs shell commands through popen and builds on that to drive a program in a tmux pane. Each
 * session method composes one tmux command line for the session's own socket and reads back what
 * it printed. A session must be started before keys are sent or its screen is read. Waiting is
 * done by polling: the screen is captured afresh for each check until the text appears, goes, or
 * time runs out.
 */
#include "e2e/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace gwtest {

namespace {

constexpr int kPaneSeconds = 300;  // the longest a test may run

}  // namespace

// A single quote cannot stand inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The exit status is dropped and a failed popen gives an empty string, so a caller that needs the
// status must have the command echo it.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool wait_until(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // One last check, so a condition met during the final sleep still counts, and a limit of 0 still
  // asks once.
  return done();
}

bool have_tmux() { return !output_of("command -v tmux").empty(); }

bool stty_has(const std::string& stty_all, const std::string& mode) {
  std::istringstream words(stty_all);
  std::string word;
  while (words >> word) {
    // stty -a ends some settings with a semicolon. Whole words are compared, so "echo" does not
    // match "-echo".
    if (!word.empty() && word.back() == ';') word.pop_back();
    if (word == mode) return true;
  }
  return false;
}

TmuxSession::TmuxSession(const std::string& name, const std::string& session) : session_(session) {
  static int counter = 0;
  // The process id keeps parallel test programs apart, the counter the sessions within one.
  socket_ = name + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
  // The server leaves its socket file behind.
  const char* dir = std::getenv("TMUX_TMPDIR");
  std::error_code ignored;
  std::filesystem::remove(
      std::string(dir && *dir ? dir : "/tmp") + "/tmux-" + std::to_string(getuid()) + "/" + socket_, ignored);
}

std::string TmuxSession::tmux(const std::string& args) const {
  return output_of("tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
}

// The script is quoted twice: once for the inner sh -c, once more for the shell that runs the tmux
// command.
void TmuxSession::start(const std::string& folder, const std::string& script) const {
  // The pane's command has a time limit of its own, so that a test that
  // dies leaves no pane waiting for keys: at the limit the pane's shell goes,
  // the pane closes, and what ran in it sees the terminal hang up. In the
  // foreground, so that the script keeps the terminal.
  tmux("new-session -d -x 80 -y 25 -s " + session_ + (folder.empty() ? "" : " -c " + shell_quoted(folder)) + " " +
       shell_quoted("env LC_ALL=C.UTF-8 TERM=xterm-256color timeout --foreground -k 10 " +
                    std::to_string(kPaneSeconds) + " sh -c " + shell_quoted(script)));
}

std::string TmuxSession::screen(bool escapes) const {
  return tmux("capture-pane -p -t " + session_ + (escapes ? " -e" : ""));
}

std::string TmuxSession::row(int r) const {
  const std::string s = screen();
  size_t start = 0;
  for (int i = 0; i < r && start != std::string::npos; ++i) {
    start = s.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return "";
  // On a last row without a newline, find gives npos and substr stops at the end of the text.
  return s.substr(start, s.find('\n', start) - start);
}

bool TmuxSession::shows(const std::string& text, int ms) const {
  return wait_until([&] { return screen().find(text) != std::string::npos; }, ms);
}

bool TmuxSession::hides(const std::string& text, int ms) const {
  return wait_until([&] { return screen().find(text) == std::string::npos; }, ms);
}

// Left unquoted so that the shell splits the names into separate keys.
void TmuxSession::keys(const std::string& names) const { tmux("send-keys -t " + session_ + " " + names); }

void TmuxSession::type(const std::string& text) const {
  tmux("send-keys -t " + session_ + " -l " + shell_quoted(text));
}

std::string TmuxSession::format(const std::string& f) const {
  std::string out = tmux("display-message -p -t " + session_ + " " + shell_quoted(f));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace gwtest
