// Runs the whole program in the test process: a data directory built through
// the table kit in a temporary folder, the program's main routine against the
// headless console with a script of keys and a memory printer, and the
// screens it showed, read like a player reads them.
//
//   harness::DataDir dir;
//   dir.write({harness::numbered_quiz("Rome", "ROME", 20)});
//   harness::GameRun run(dir, harness::keys(harness::Enter, "ann", harness::Enter));
//   EXPECT_EQ(run.screen().text(0, 31, 15), " G R I D W I T ");
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/cell_grid.h"
#include "platform/console/headless_console.h"
#include "platform/console/keys.h"
#include "platform/printer/memory_printer.h"

namespace xbase {
class FileSystem;
}  // namespace xbase

namespace harness {

// Makes `folder` the current folder and restores the old one when it goes
// out of scope, however the run ends (the study table lives in the current
// folder).
class FolderGuard {
 public:
  explicit FolderGuard(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~FolderGuard() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;

 private:
  std::filesystem::path old_;
};

// ---------------------------------------------------------------- key scripts

enum NamedKey : int {
  CtrlA = console::kKeyCtrlA,
  CtrlC = console::kKeyCtrlC,
  CtrlE = console::kKeyCtrlE,
  CtrlN = console::kKeyCtrlN,
  CtrlR = console::kKeyCtrlR,
  CtrlX = console::kKeyCtrlX,
  Backspace = console::kKeyBackspace,
  Tab = console::kKeyTab,
  Enter = console::kKeyEnter,
  Esc = console::kKeyEsc,
  F1 = console::kKeyF1,
  F2 = console::kKeyF2,
  Home = console::kKeyHome,
  Up = console::kKeyUp,
  PgUp = console::kKeyPgUp,
  Left = console::kKeyLeft,
  Right = console::kKeyRight,
  End = console::kKeyEnd,
  Down = console::kKeyDown,
  PgDn = console::kKeyPgDn,
};

// Keys after it in a script become available only when the program's
// virtual clock reaches `ms` (the title screen animates until then).
struct At {
  int64_t ms;
};

struct ScriptKey {
  int code;
  int64_t at_ms;
};

class Keys {
 public:
  Keys& add(int code);
  Keys& add(NamedKey key) { return add(static_cast<int>(key)); }
  Keys& add(char c) { return add(static_cast<int>(static_cast<unsigned char>(c))); }
  Keys& add(std::string_view typed);  // byte by byte
  Keys& add(const char* typed) { return add(std::string_view(typed)); }
  Keys& add(const std::string& typed) { return add(std::string_view(typed)); }
  Keys& add(At at);
  Keys& add(const Keys& more);
  const std::vector<ScriptKey>& list() const { return list_; }

 private:
  std::vector<ScriptKey> list_;
  int64_t at_ms_ = 0;
};

// keys("ann", Enter, "bob", Enter, PgDn)
template <typename... Parts>
Keys keys(const Parts&... parts) {
  Keys k;
  (k.add(parts), ...);
  return k;
}

// ---------------------------------------------------------------- screens

// One screen of 25 x 80 cells. Texts are CP437 bytes as stored.
class ScreenView {
 public:
  explicit ScreenView(const console::CellGrid& grid) : grid_(grid) {}

  std::string text(int row, int column, int length) const;
  std::string row(int r) const;  // all 80 characters
  uint8_t ch(int row, int column) const;
  uint8_t attr(int row, int column) const;
  // Rows top..bottom, columns left..right inclusive, as text.
  std::vector<std::string> region(int top, int left, int bottom, int right) const;
  bool contains(std::string_view needle) const;
  // The first place of the text, row by row; false when it is not shown.
  bool find(std::string_view needle, int* row, int* column) const;
  // Every cell of the rectangle a blank (any attribute).
  bool blank(int top, int left, int bottom, int right) const;
  // Every cell of the rectangle in this attribute.
  bool all_attr(int top, int left, int bottom, int right, uint8_t attr) const;
  bool cursor_hidden() const { return grid_.cursor_hidden; }
  int cursor_row() const { return grid_.cursor_row; }
  int cursor_column() const { return grid_.cursor_column; }
  // The whole screen as UTF-8 rows, for failure messages.
  std::string dump() const;
  const console::CellGrid& grid() const { return grid_; }

 private:
  console::CellGrid grid_;
};

// ---------------------------------------------------------------- data

struct Item {
  int id = 0;
  std::string name1;
  std::string name2;
  std::vector<std::string> clues;
  bool deleted = false;
};

// A quiz's files for FILENAME f: f1.DBF (the items: ID, NAME1, NAME2,
// SEQUENCE) with f3.NTX on SEQUENCE, f4.DBF (the clue lines: ID, CLUE) with
// f5.NTX on ID, and the introduction text f.TXT when `intro` is set.
struct Quiz {
  std::string title;
  std::string file_name;
  int next_item = 0;
  int high_score = 0;
  bool deleted = false;  // the catalogue record carries the deletion mark
  std::vector<Item> items;
  // Clue records for IDs that no item has, written after the items' clues.
  std::vector<std::pair<int, std::string>> extra_clues;
  std::optional<std::string> intro;
  bool data_table = true;
  bool clue_table = true;
  bool data_index = true;
  bool clue_index = true;
  int name_width = 15;
  int clue_width = 70;
};

struct CatalogueRecord {
  std::string title;
  std::string file_name;
  int next_item = 0;
  int high_score = 0;
  bool deleted = false;
};

// Items 1..n: ID k, NAME1 "Name k" (two digits), NAME2 "Item", and
// `clues` clue lines "Clue c of item k".
std::vector<Item> numbered_items(int n, int clues = 3);
Quiz numbered_quiz(const std::string& title, const std::string& file_name, int items);

// A temporary folder with data/ (the data directory) and work/ (the current
// folder of the runs, where the study table lands), removed at the end.
class DataDir {
 public:
  DataDir();
  ~DataDir();
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;

  const std::string& root() const { return root_; }
  std::string data() const { return root_ + "/data"; }
  std::string work() const { return root_ + "/work"; }
  // A file of the data directory.
  std::string path(std::string_view name) const;

  // The catalogue (GW.DBF, with GW.NTX unless told otherwise) listing the
  // quizzes in this record order, and every quiz's files.
  void write(const std::vector<Quiz>& quizzes, bool catalogue_index = true);
  void write_catalogue(const std::vector<CatalogueRecord>& records, bool with_index = true,
                       int title_width = 30);
  void write_quiz(const Quiz& quiz);

  void write_file(std::string_view name, std::string_view bytes);
  std::string read_file(std::string_view name) const;
  bool exists(std::string_view name) const;
  void remove(std::string_view name);
  // Sets the deletion mark of record `record` (from 1) of a table file.
  void mark_deleted(std::string_view dbf_name, int record);

  // Read back through the kit, in record order.
  std::vector<CatalogueRecord> read_catalogue() const;
  std::vector<int32_t> read_numbers(std::string_view dbf_name, std::string_view field) const;
  // The faults that the kit's full index check finds in an index of a
  // table (every record once, keys, order, pages); empty when it is sound.
  std::vector<std::string> index_faults(std::string_view dbf_name, std::string_view ntx_name) const;
  // The records of a table in the order of one of its indexes.
  std::vector<int32_t> index_order(std::string_view dbf_name, std::string_view ntx_name) const;

 private:
  std::string root_;
};

// ---------------------------------------------------------------- runs

struct RunOptions {
  bool colour = true;
  // The arguments after the program name; by default the data directory.
  std::optional<std::vector<std::string>> args;
  // The script is meant to run out: the console then hangs up and the
  // program ends along its normal path.
  bool ends_by_hang_up = false;
  bool allow_unused_keys = false;
  int32_t start_seconds = 12 * 3600;
  int64_t hang_up_at_ms = -1;
  // The current folder of the run; by default the data folder's work/.
  std::optional<std::string> cwd;
  // Keeps the screen after every drawing step too (see GameRun::changes);
  // for what is shown without waiting, such as "Indexing...".
  bool trace_changes = false;
  // The table kit's way to the disk (tests make its operations fail); the
  // disk itself when null.
  xbase::FileSystem* file_system = nullptr;
};

// The headless console, which also keeps the screen after every drawing step
// while tracing.
class TracingConsole : public console::HeadlessConsole {
 public:
  TracingConsole(bool colour, bool tracing) : HeadlessConsole(colour), tracing_(tracing) {}
  void attach(const console::CellGrid* grid) override {
    grid_ = grid;
    HeadlessConsole::attach(grid);
  }
  void changed() override {
    if (tracing_ && grid_ != nullptr) changes_.push_back(*grid_);
  }
  const std::vector<console::CellGrid>& changes() const { return changes_; }

 private:
  bool tracing_;
  const console::CellGrid* grid_ = nullptr;
  std::vector<console::CellGrid> changes_;
};

// Runs the program once, in the constructor. A run that waited for a key
// the script did not have, or left keys unread, fails the test unless the
// options say so.
class GameRun {
 public:
  GameRun(const DataDir& dir, const Keys& script, RunOptions options = {});
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  int exit_code() const { return exit_code_; }
  const std::vector<console::CellGrid>& frames() const { return console_.frames(); }
  ScreenView frame(size_t i) const;
  // The screen the program left behind.
  ScreenView screen() const;
  // The first frame from `from` on that shows the text (anywhere, or at that
  // place); -1 when none does.
  int find_frame(std::string_view text, int from = 0) const;
  int find_frame_at(int row, int column, std::string_view text, int from = 0) const;
  // The first frame that shows the text; fails the test when none does.
  ScreenView frame_with(std::string_view text) const;
  int count_frames_with(std::string_view text) const;

  // With trace_changes: the screen after every drawing step, in order.
  const std::vector<console::CellGrid>& changes() const { return console_.changes(); }
  // Indexes in changes() where the text appears after not being shown in the
  // step before: how many times it came up.
  std::vector<int> appearances(std::string_view text) const;

  console::HeadlessConsole& console() { return console_; }
  const console::HeadlessConsole& console() const { return console_; }
  const printer::MemoryPrinter& printer() const { return printer_; }

 private:
  TracingConsole console_;
  printer::MemoryPrinter printer_;
  int exit_code_ = -1;
};

}  // namespace harness
