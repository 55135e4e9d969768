// A small stage for the game's screens: a table kit whose failures are
// recorded, a window kit over the headless console, a memory printer, the
// colour scheme of either display and the windows of the start-up set, so
// one routine can be run and the screen it leaves read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/program_state.h"
#include "platform/console/headless_console.h"
#include "platform/printer/memory_printer.h"
#include "platform/screen/window_kit.h"
#include "platform/text/cp437.h"
#include "platform/xbase/table_kit.h"

namespace play_test {

class RecordingReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError& error) override { errors.push_back(error); }
  void report_fatal(const xbase::KitError& error) override { errors.push_back(error); }
  std::vector<xbase::KitError> errors;
};

inline ColourScheme scheme_for(bool colour) {
  ColourScheme c;
  if (colour) return c;  // the defaults are the colour column
  c.colour_display = 0;
  c.attr_normal = 0x07;
  c.attr_player1 = 0x07;
  c.attr_player2 = 0x70;
  c.attr_block_player1 = 0x70;
  c.attr_block_player2 = 0x70;
  c.attr_board = 0x70;
  c.attr_revealed_text = 0x01;
  c.attr_menu = 0x07;
  c.attr_menu_bar = 0x70;
  c.attr_title = 0x07;
  c.attr_message = 0x07;
  c.attr_hint = 0x07;
  c.attr_clue_window = 0x07;
  c.attr_answer_box = 0x70;
  c.attr_answer_field = 0x07;
  c.attr_form = 0x70;
  c.attr_form_field = 0x07;
  return c;
}

struct Stage {
  explicit Stage(bool colour = true) : console(colour) {
    s.colours = scheme_for(colour);
    wk.screen_clear();
    make_windows();
  }

  // The windows of the start-up set, in their order, none shown yet.
  void make_windows() {
    const ColourScheme& c = s.colours;
    WindowSet& w = s.windows;
    w.status_window = wk.window_define(22, 0, 24, 79);
    wk.window_set_attribute(c.attr_normal);
    wk.window_keep_contents();
    w.result_window = wk.window_define(9, 25, 13, 55);
    wk.window_set_attribute(c.attr_message);
    wk.window_set_border(screen::kBorderSingle, c.attr_message);
    wk.window_save_under();
    w.bonus_window = wk.window_define(9, 30, 13, 50);
    wk.window_set_attribute(c.attr_message);
    wk.window_set_border(screen::kBorderSingle, c.attr_message);
    wk.window_save_under();
    w.indexing_window = wk.window_define(9, 25, 13, 55);
    wk.window_set_attribute(c.attr_title);
    wk.window_set_border(screen::kBorderSingle, c.attr_title);
    wk.window_save_under();
    w.main_window = wk.window_define(0, 0, 23, 79);
    wk.window_set_attribute(c.attr_normal);
    for (int k = 1; k <= 16; ++k) {
      BlockRecord& b = s.game.blocks[k];
      b.top_row = static_cast<int16_t>(1 + 5 * ((k - 1) / 4));
      b.left_column = static_cast<int16_t>(5 + 18 * ((k - 1) % 4));
      b.window = wk.window_define(b.top_row, b.left_column, b.top_row + 3, b.left_column + 16);
      wk.window_keep_contents();
      wk.window_set_attribute(0x00);
    }
  }

  // The board as the main loop leaves it before the first game: the main
  // and status windows shown, every block open in the board colour.
  void show_board() {
    wk.window_activate(s.windows.status_window);
    wk.window_activate(s.windows.main_window);
    for (int k = 1; k <= 16; ++k) {
      s.game.blocks[k].attribute = s.colours.attr_board;
      wk.window_activate(s.game.blocks[k].window);
      wk.window_set_attribute(s.colours.attr_board);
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
  ProgramState s{kit, wk, console, printer};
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
