// A small stage for the game's screens: a table kit whose failures are
// recorded, a window kit over the headless console, a memory printer, the
// colour scheme of either display and the window set of start-up, so one
// routine can be run and the screen it leaves read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "frame/colour_scheme.h"
#include "frame/window_set.h"
#include "platform/console/headless_console.h"
#include "platform/printer/memory_printer.h"
#include "platform/screen/window_kit.h"
#include "platform/text/cp437.h"
#include "play/board.h"
#include "xbase/table_kit.h"

namespace play_test {

class RecordingReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError& error) override { errors.push_back(error); }
  void report_fatal(const xbase::KitError& error) override { errors.push_back(error); }
  std::vector<xbase::KitError> errors;
};

struct Stage {
  // The screen cleared, the colour scheme of the display and the window
  // set, none of it shown yet.
  explicit Stage(bool colour = true) : console(colour) {
    wk.screen_clear();
    frame::colour_scheme_set(s.frame.colours, console);
    frame::create_window_set(wk, s.frame.colours, s.frame.windows);
    define_block_windows(wk, s.game);
  }

  // The board as the main loop leaves it before the first game: the main
  // and status windows shown, every block open in the board colour.
  void show_board() {
    wk.window_activate(s.frame.windows.status_window);
    wk.window_activate(s.frame.windows.main_window);
    for (int k = 1; k <= 16; ++k) {
      s.game.blocks[k].attribute = s.frame.colours.attr_board;
      wk.window_activate(s.game.blocks[k].window);
      wk.window_set_attribute(s.frame.colours.attr_board);
      wk.window_clear(0);
    }
  }

  const console::CellGrid& grid() const { return wk.grid(); }
  const console::Cell& cell(int row, int column) const { return grid().cells[row][column]; }
  uint8_t attr(int row, int column) const { return cell(row, column).attr; }

  // `length` cells of a row as CP437 bytes.
  static std::string text_of(const console::CellGrid& g, int row, int column, int length) {
    std::string out;
    for (int i = 0; i < length && column + i < console::kColumns; ++i) {
      out += static_cast<char>(g.cells[row][column + i].ch);
    }
    return out;
  }
  std::string text(int row, int column, int length) const {
    return text_of(grid(), row, column, length);
  }
  // Rows of a region as UTF-8, for pictures.
  static std::vector<std::string> picture_of(const console::CellGrid& g, int top, int left,
                                             int bottom, int right) {
    std::vector<std::string> rows;
    for (int r = top; r <= bottom; ++r) {
      rows.push_back(text::cp437_to_utf8(text_of(g, r, left, right - left + 1)));
    }
    return rows;
  }

  // The last frame shown before the console ran dry of keys or was asked
  // for one: what the player saw while a screen waited.
  const console::CellGrid& last_frame() const { return console.frames().back(); }

  console::HeadlessConsole console;
  RecordingReporter reporter;
  xbase::TableKit kit{reporter};
  screen::WindowKit wk{console};
  printer::MemoryPrinter printer;
  app::Program s{kit, wk, console, printer};
};

// Runs a test in a fresh temporary folder as the current directory: the
// study table is written there.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "gridwit-" + std::string(info->test_suite_name()) + "-" + info->name() +
                       "-" + std::to_string(::getpid());
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path old_;
};

}  // namespace play_test
