// Programs in a real terminal for the tests: one pane, 80 x 25, on a tmux
// server of its own, driven with send-keys and read with capture-pane; and
// the shell helpers around it.
#pragma once

#include <functional>
#include <string>

namespace gwtest {

// `s` in single quotes for sh.
std::string shell_quoted(const std::string& s);
// What `command` (run by sh) writes on its standard output.
std::string output_of(const std::string& command);
// The whole file; empty when it cannot be read.
std::string contents(const std::string& path);
// Asks `done` every few milliseconds until it holds or `ms` have passed.
bool wait_until(const std::function<bool()>& done, int ms = 10000);
bool have_tmux();
// True when `mode` (such as "icanon" or "-echo") is one of the words of
// `stty_all`, the output of stty -a.
bool stty_has(const std::string& stty_all, const std::string& mode);

// The tmux server goes, with its socket, when the session ends.
class TmuxSession {
 public:
  // `name` begins the server's socket name; `session` names the session.
  TmuxSession(const std::string& name, const std::string& session);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // A tmux command on this server; what it printed (its errors dropped).
  std::string tmux(const std::string& args) const;
  // The pane runs `script` with sh in `folder` (the current one when
  // empty), with LC_ALL=C.UTF-8 and TERM=xterm-256color.
  void start(const std::string& folder, const std::string& script) const;
  // The pane's text; with `escapes`, its colours and attributes as SGR codes.
  std::string screen(bool escapes = false) const;
  // The pane's row `r` (from 0) as text.
  std::string row(int r) const;
  // Waits until the pane shows `text`, or until it no longer does.
  bool shows(const std::string& text, int ms = 10000) const;
  bool hides(const std::string& text, int ms = 10000) const;
  // Keys by tmux's names ("Enter", "C-c", "a n n"), or text as it stands.
  void keys(const std::string& names) const;
  void type(const std::string& text) const;
  // A tmux format of the pane, such as #{alternate_on}.
  std::string format(const std::string& f) const;

 private:
  std::string socket_;
  std::string session_;
};

}  // namespace gwtest
