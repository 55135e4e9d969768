// The whole program under stress: a run on the headless console whose
// player dismisses every error window, message box and introduction at
// once (so a script need not know how many come up) and counts them; a
// watchdog that ends a run that hangs; and snapshots of a folder to tell
// which files a run changed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harness/game_harness.h"
#include "platform/console/headless_console.h"
#include "platform/printer/memory_printer.h"

namespace xbase {
class FileSystem;
}

namespace stress {

// One window the player dismissed: what kind and the screen it showed.
struct Dismissed {
  enum Kind { kKitError, kMessage, kIntro } kind;
  std::string text;  // the screen as UTF-8 rows
  size_t frame;      // the frame that showed it
};

class StressConsole : public console::HeadlessConsole {
 public:
  explicit StressConsole(bool colour) : HeadlessConsole(colour) {}
  void attach(const console::CellGrid* grid) override {
    grid_ = grid;
    HeadlessConsole::attach(grid);
  }
  int read_key() override;

  const std::vector<Dismissed>& dismissed() const { return dismissed_; }
  // More windows came up than any sane run shows: the console hung up.
  bool runaway() const { return runaway_; }

 private:
  const console::CellGrid* grid_ = nullptr;
  std::vector<Dismissed> dismissed_;
  bool runaway_ = false;
};

struct RunResult {
  int exit_code = -1;
  std::vector<Dismissed> dismissed;
  bool runaway = false;
  std::vector<console::CellGrid> frames;
  std::string printed;

  int count(Dismissed::Kind kind) const;
  // Kit error windows and program messages together.
  int reports() const { return count(Dismissed::kKitError) + count(Dismissed::kMessage); }
  bool any_dismissed_shows(const std::string& text) const;
  // True when a frame after the first kit error or message shows the menu:
  // the program went on. (The last report may come from the write-back at
  // the very end.)
  bool menu_after_first_report() const;
  std::string last_screen() const;
};

struct RunSetup {
  bool colour = true;
  xbase::FileSystem* file_system = nullptr;  // the disk when null
  int watchdog_seconds = 60;
};

// Runs the program on the data folder with the script; the current folder
// is the data folder's work/.
RunResult run_program(const harness::DataDir& dir, const harness::Keys& script, const RunSetup& setup = {});

// Every regular file under a folder, by path relative to it.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& folder);
// Files changed or removed between two snapshots, except those named in
// `may_change`; for GW.DBF only its header date may differ unless it is
// named there too. Files that are new are not counted.
std::vector<std::string> changed_files(const Snapshot& before, const Snapshot& after,
                                       const std::set<std::string>& may_change = {});

}  // namespace stress
