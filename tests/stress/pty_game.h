// The real gridwit binary on a pseudo-terminal of 80 x 25, for the kill
// trials: keys typed as a terminal sends them, the output drained, the
// count of write calls it has made (from /proc), and SIGKILL.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

namespace stress {

class PtyGame {
 public:
  // Starts `binary data_folder` in `work_folder`.
  PtyGame(const std::string& binary, const std::string& data_folder, const std::string& work_folder);
  ~PtyGame();
  PtyGame(const PtyGame&) = delete;
  PtyGame& operator=(const PtyGame&) = delete;

  bool started() const { return pid_ > 0; }
  // Bytes the program has written to its terminal so far.
  size_t output_bytes() const { return output_; }
  void type(std::string_view bytes);
  // Write calls of every kind so far (files and the terminal); -1 when
  // /proc does not tell, or the program has ended.
  long write_calls() const;
  // True while the program runs.
  bool running();
  void kill_now();
  // The exit status (as waitpid gives it) after the program ended, waiting
  // at most `ms`; -1 when it did not end in time.
  int wait(int ms);

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> output_{0};
  std::thread drain_;
};

}  // namespace stress
