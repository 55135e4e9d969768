/*
 * run_program feeds a key script to the main routine inside the test process and gathers what the
 * console and the printer recorded into a RunResult, which then answers questions about windows
 * and frames. StressConsole stands between script and program: a read first looks at the attached
 * grid and takes the next script key only when no known window waits there. A dismissal notes the
 * number of the frame it presented, which ties the list of windows to the list of frames. snapshot
 * and changed_files stand apart and compare folders as maps of bytes.
 */
#include "stress/stress_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/main_routine.h"

namespace stress {

namespace fs = std::filesystem;

namespace {

constexpr int kMostDismissals = 300;

struct FatalError {};

// Runs as a signal handler, so it keeps to write and _exit, which are async-signal-safe. No
// destructor runs, and the whole test process ends with status 3.
void watchdog_fired(int) {
  const char text[] = "\nstress: the program did not end in time (a hang)\n";
  ssize_t ignored = write(2, text, sizeof text - 1);
  (void)ignored;
  _exit(3);
}

class Watchdog {
 public:
  explicit Watchdog(int seconds) {
    struct sigaction sa {};
    sa.sa_handler = watchdog_fired;
    sigaction(SIGALRM, &sa, &old_);
    alarm(static_cast<unsigned>(seconds));
  }
  // The alarm is cancelled before the old handler comes back, so that a late SIGALRM cannot reach
  // it.
  ~Watchdog() {
    alarm(0);
    sigaction(SIGALRM, &old_, nullptr);
  }

 private:
  struct sigaction old_ {};
};

}  // namespace

int StressConsole::read_key() {
  if (grid_ != nullptr && !runaway_) {
    const harness::ScreenView v(*grid_);
    Dismissed::Kind kind;
    bool dismiss = true;
    if (v.text(3, 4, 13) == "Error Number:") {
      kind = Dismissed::kKitError;
    } else if (v.text(20, 14, 28) == "Press Any Key To Continue...") {
      kind = Dismissed::kIntro;
    } else if (v.contains("Press Any Key...")) {
      kind = Dismissed::kMessage;
    } else {
      dismiss = false;
    }
    if (dismiss) {
      present();
      dismissed_.push_back({kind, v.dump(), frames().size() - 1});
      // The 300th dismissal hangs the console up as of now; runaway_ also ends the dismissing, so
      // later reads go straight to the base class.
      if (dismissed_.size() >= kMostDismissals) {
        runaway_ = true;
        hang_up_at(now_ms());
      }
      return ' ';
    }
  }
  return HeadlessConsole::read_key();
}

int RunResult::count(Dismissed::Kind kind) const {
  int n = 0;
  for (const Dismissed& d : dismissed)
    if (d.kind == kind) ++n;
  return n;
}

bool RunResult::any_dismissed_shows(const std::string& text) const {
  for (const Dismissed& d : dismissed)
    if (d.text.find(text) != std::string::npos) return true;
  return false;
}

// Introductions are no reports and are passed over. If the first report was shown in frame 12, the
// search starts at 13; with no report `from` stays at frames.size() and the answer is false.
bool RunResult::menu_after_first_report() const {
  size_t from = frames.size();
  for (const Dismissed& d : dismissed) {
    if (d.kind != Dismissed::kIntro) {
      from = d.frame + 1;
      break;
    }
  }
  for (size_t i = from; i < frames.size(); ++i)
    if (harness::ScreenView(frames[i]).contains(" Select Quiz ")) return true;
  return false;
}

std::string RunResult::last_screen() const {
  return frames.empty() ? std::string("(no frame)") : harness::ScreenView(frames.back()).dump();
}

RunResult run_program(const harness::DataDir& dir, const harness::Keys& script, const RunSetup& setup) {
  StressConsole console(setup.colour);
  printer::MemoryPrinter printer;
  for (const harness::ScriptKey& k : script.list()) console.add_key(k.code, k.at_ms);
  app::RunOptions run;
  run.data_directory = dir.data();
  // The throw unwinds main_routine to the catch below, which makes the exit code 1; the test has
  // failed by then in any case.
  run.on_fatal = [] {
    ADD_FAILURE() << "the table kit reported a memory error";
    throw FatalError{};
  };
  run.file_system = setup.file_system;

  RunResult result;
  {
    harness::FolderGuard folder(dir.work());
    Watchdog watchdog(setup.watchdog_seconds);
    try {
      result.exit_code = app::main_routine(run, console, printer);
    } catch (const FatalError&) {
      result.exit_code = 1;
    }
  }
  console.attach(nullptr);
  result.dismissed = console.dismissed();
  result.runaway = console.runaway();
  result.frames = console.frames();
  result.printed = printer.bytes();
  return result;
}

Snapshot snapshot(const std::string& folder) {
  Snapshot out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[fs::relative(e.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

std::vector<std::string> changed_files(const Snapshot& before, const Snapshot& after,
                                       const std::set<std::string>& may_change) {
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : before) {
    if (may_change.count(name) != 0) continue;
    auto it = after.find(name);
    if (it == after.end()) {
      changed.push_back(name + " (removed)");
      continue;
    }
    std::string a = bytes, b = it->second;
    // The catalogue's write-back dates its header even when no value changed.
    if (fs::path(name).filename() == "GW.DBF" && a.size() > 4 && b.size() > 4) {
      // Bytes 1 to 3 of a DBF header are its last-update date. They are blanked in the copies a
      // and b, so the snapshots keep their bytes.
      std::memset(a.data() + 1, 0, 3);
      std::memset(b.data() + 1, 0, 3);
    }
    if (a != b) changed.push_back(name);
  }
  return changed;
}

}  // namespace stress
