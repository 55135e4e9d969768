#include "platform/printer/system_printer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

extern char** environ;

namespace printer {

namespace {

// Bytes are gathered and written in blocks of this size.
constexpr size_t kBlockSize = 4096;

// Writes all of `data` to `fd`; false with errno set when the destination
// refuses it (a full disk; EPIPE from a FIFO whose reader is gone, since
// SIGPIPE is ignored).
bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string describe(const std::string& what, int error_number) {
  return what + ": " + std::strerror(error_number);
}

// What both destinations share: the bytes gathered into blocks, and the
// first failure of a run kept until the run is finished.
class StreamPrinter : public Printer {
 public:
  void put(uint8_t byte) override {
    if (failed_ || !ready_to_write()) return;
    pending_ += static_cast<char>(byte);
    if (pending_.size() >= kBlockSize) flush();
  }

 protected:
  // Opens the destination when the run's first byte comes; false (after
  // fail) when it cannot be opened.
  virtual bool ready_to_write() = 0;
  virtual void write_block(const std::string& bytes) = 0;

  void flush() {
    if (!failed_ && !pending_.empty()) write_block(pending_);
    pending_.clear();
  }
  void fail(std::string message) {
    if (failed_) return;
    failed_ = true;
    error_ = std::move(message);
  }
  bool failed() const { return failed_; }
  // The result of the run; the next run starts clean.
  bool end_run(std::string& error) {
    const bool ok = !failed_;
    if (!ok) error = error_;
    failed_ = false;
    error_.clear();
    pending_.clear();
    return ok;
  }

 private:
  std::string pending_;
  bool failed_ = false;
  std::string error_;
};

// A file or a device, opened for appending.
class FilePrinter : public StreamPrinter {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override { close_file(); }

  uint8_t status() override {
    // The file opened here is the one the coming sheet is written to.
    close_file();
    std::string ignored;
    end_run(ignored);
    return open_file() ? kPrinterReady : kPrinterNotReady;
  }

  bool finish(std::string& error) override {
    flush();
    if (fd_ >= 0 && ::close(fd_) != 0) fail(describe(path_, errno));
    fd_ = -1;
    return end_run(error);
  }

 private:
  bool ready_to_write() override {
    if (fd_ >= 0) return true;
    if (open_file()) return true;
    fail(describe(path_, errno));
    return false;
  }
  void write_block(const std::string& bytes) override {
    if (!write_all(fd_, bytes)) fail(describe(path_, errno));
  }
  // A FIFO is opened without waiting, so that one nobody reads answers at
  // once and counts as not ready; the sheet itself is then written with
  // ordinary, waiting writes. Devices keep their usual open, since a printer
  // driver may take O_NONBLOCK to mean "skip the status test".
  bool open_file() {
    struct stat st;
    const bool fifo = ::stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (fifo ? O_NONBLOCK : 0);
    fd_ = ::open(path_.c_str(), flags, 0666);
    if (fd_ < 0) return false;
    if (fifo) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
  }
  void close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string path_;
  int fd_ = -1;
};

// A print command that reads the stream on its standard input. Its output
// goes to /dev/null so that it cannot write over the game's screen.
//
// The program keeps a copy of the pipe's reading end: a command that ends
// without reading everything leaves bytes in the pipe, which tells an early
// end from a complete one. Because of that copy a write can never meet
// EPIPE, so writes are non-blocking and a full pipe is waited on only while
// the command still runs.
class CommandPrinter : public StreamPrinter {
 public:
  CommandPrinter(std::string command, std::function<bool()> stop_waiting)
      : command_(std::move(command)), stop_waiting_(std::move(stop_waiting)) {
    valid_ = split_command(command_, words_) && !words_.empty();
  }
  ~CommandPrinter() override {
    std::string ignored;
    if (pid_ > 0) finish(ignored);
  }

  uint8_t status() override {
    if (!valid_ || find_on_path(words_[0]).empty()) return kPrinterNotReady;
    return kPrinterReady;
  }

  bool finish(std::string& error) override {
    if (pid_ > 0) {
      flush();
      ::close(fd_);
      fd_ = -1;
      if (!exited_ && !wait_unless_stopped()) {
        // The program is ending: the command is left to print the sheet,
        // which it reads from the pipe on its own.
        ::close(read_copy_);
        read_copy_ = -1;
        pid_ = 0;
        return end_run(error);
      }
      check_exit();
      int unread = 0;
      if (::ioctl(read_copy_, FIONREAD, &unread) == 0 && unread > 0) stopped_early();
      ::close(read_copy_);
      read_copy_ = -1;
      pid_ = 0;
      exited_ = false;
    }
    return end_run(error);
  }

 private:
  bool ready_to_write() override { return pid_ > 0 || start(); }
  bool start() {
    if (!valid_) {
      fail("print command: unmatched quote: " + command_);
      return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      fail(describe("pipe", errno));
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The command gets the default SIGPIPE back and an empty signal mask.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    for (std::string& w : words_) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      fail(describe(words_[0], rc));
      return false;
    }
    pid_ = pid;
    read_copy_ = fds[0];
    fd_ = fds[1];
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  void write_block(const std::string& bytes) override {
    size_t done = 0;
    while (done < bytes.size() && !failed()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n >= 0) {
        done += static_cast<size_t>(n);
      } else if (errno == EAGAIN) {
        // The pipe is full: wait while the command reads, unless it has
        // ended, and then nobody ever will.
        if (wait_for_command(WNOHANG)) {
          check_exit();
          stopped_early();
        } else if (stopped()) {
          fail(words_[0] + ": the sheet was cut short as the program ended");
        } else {
          pollfd p = {fd_, POLLOUT, 0};
          ::poll(&p, 1, 100);
        }
      } else if (errno != EINTR) {
        fail(describe(words_[0], errno));
      }
    }
  }

  bool stopped() const { return stop_waiting_ && stop_waiting_(); }

  // Waits for the command to end; false when the program stopped waiting
  // first, with the command still running.
  bool wait_unless_stopped() {
    if (!stop_waiting_) return wait_for_command(0);
    while (!wait_for_command(WNOHANG)) {
      if (stopped()) return false;
      ::poll(nullptr, 0, 50);
    }
    return true;
  }

  // True once the command has ended; its status is kept.
  bool wait_for_command(int options) {
    pid_t r;
    do {
      r = ::waitpid(pid_, &wait_status_, options);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
      fail(describe(words_[0], errno));
      exited_ = true;
    } else if (r == pid_) {
      exited_ = true;
    }
    return exited_;
  }

  void check_exit() {
    if (WIFEXITED(wait_status_) && WEXITSTATUS(wait_status_) != 0) {
      fail(words_[0] + ": exit status " + std::to_string(WEXITSTATUS(wait_status_)));
    } else if (WIFSIGNALED(wait_status_)) {
      fail(words_[0] + ": " + strsignal(WTERMSIG(wait_status_)));
    }
  }
  void stopped_early() { fail(words_[0] + ": ended before the end of the sheet"); }

  std::string command_;
  std::function<bool()> stop_waiting_;
  std::vector<std::string> words_;
  bool valid_ = false;
  pid_t pid_ = 0;
  int fd_ = -1;
  int read_copy_ = -1;
  bool exited_ = false;
  int wait_status_ = 0;
};

}  // namespace

bool split_command(const std::string& command, std::vector<std::string>& words) {
  words.clear();
  std::string word;
  bool in_word = false;
  size_t i = 0;
  const size_t n = command.size();
  while (i < n) {
    char c = command[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      ++i;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      size_t end = command.find('\'', i + 1);
      if (end == std::string::npos) return false;
      word.append(command, i + 1, end - i - 1);
      i = end + 1;
    } else if (c == '"') {
      ++i;
      while (true) {
        if (i >= n) return false;
        char d = command[i];
        if (d == '"') {
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < n && (command[i + 1] == '"' || command[i + 1] == '\\')) {
          word += command[i + 1];
          i += 2;
          continue;
        }
        word += d;
        ++i;
      }
    } else if (c == '\\' && i + 1 < n) {
      word += command[i + 1];
      i += 2;
    } else {
      word += c;
      ++i;
    }
  }
  if (in_word) words.push_back(word);
  return true;
}

std::string find_on_path(const std::string& name) {
  auto runnable = [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return runnable(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (runnable(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

std::unique_ptr<Printer> make_printer_for(const std::string& destination, std::function<bool()> stop_waiting) {
  // A print command that stops reading must not end the game.
  std::signal(SIGPIPE, SIG_IGN);
  if (destination.empty()) return std::make_unique<FilePrinter>(kDefaultPrinterFile);
  if (destination[0] == '|') return std::make_unique<CommandPrinter>(destination.substr(1), std::move(stop_waiting));
  return std::make_unique<FilePrinter>(destination);
}

std::unique_ptr<Printer> make_system_printer(std::function<bool()> stop_waiting) {
  const char* value = std::getenv(kPrinterVariable);
  return make_printer_for(value ? value : "", std::move(stop_waiting));
}

}  // namespace printer
