// Speed of a game's item selection on the largest quiz the catalogue allows
// (32,767 items, two clue lines each), through the headless console: the
// shuffle with the SEQUENCE index rebuild, the deal of sixteen items with
// their clue lines, and the sorted help list with its menu.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/program.h"
#include "bench_scratch.h"
#include "frame/colour_scheme.h"
#include "frame/error_window.h"
#include "frame/quiz_menu.h"
#include "frame/window_set.h"
#include "platform/console/headless_console.h"
#include "platform/printer/memory_printer.h"
#include "play/board.h"
#include "play/deal.h"
#include "quizdata/catalogue.h"
#include "quizdata/quiz_tables.h"

namespace {

constexpr int kItems = 32767;

class QuietReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError&) override {}
  void report_fatal(const xbase::KitError&) override { std::exit(1); }
};

// The data folder with one quiz of kItems items, made once; no indexes, so
// the first opening builds them as the game does.
const std::string& data_folder() {
  static const std::string folder = [] {
    const std::string d = bench::scratch("gw-game-bench") + "/";
    QuietReporter reporter;
    xbase::TableKit kit(reporter);
    kit.table_create(d + "GW.DBF", {{"TITLE", 'C', 30, 0}, {"FILENAME", 'C', 8, 0},
                                    {"NEXT_ITEM", 'N', 5, 0}, {"HIGHSCORE", 'N', 5, 0}});
    kit.table_blank_record();
    kit.table_put_text(kit.table_field("TITLE"), "Everything");
    kit.table_put_text(kit.table_field("FILENAME"), "BIG");
    kit.table_append();
    kit.table_close();
    kit.table_create(d + "BIG1.DBF", {{"ID", 'N', 5, 0}, {"NAME1", 'C', 15, 0},
                                      {"NAME2", 'C', 15, 0}, {"SEQUENCE", 'N', 3, 0}});
    const xbase::FieldHandle id = kit.table_field("ID"), name1 = kit.table_field("NAME1"),
                             name2 = kit.table_field("NAME2");
    for (int k = 1; k <= kItems; ++k) {
      kit.table_blank_record();
      kit.table_put_number(id, k);
      kit.table_put_text(name1, "Item");
      kit.table_put_text(name2, std::to_string(k));
      kit.table_append();
    }
    kit.table_close();
    kit.table_create(d + "BIG4.DBF", {{"ID", 'N', 5, 0}, {"CLUE", 'C', 70, 0}});
    const xbase::FieldHandle clue_id = kit.table_field("ID"), clue = kit.table_field("CLUE");
    for (int k = 1; k <= kItems; ++k) {
      for (const char* line : {"The first line of the clues of this item", "And the second one"}) {
        kit.table_blank_record();
        kit.table_put_number(clue_id, k);
        kit.table_put_text(clue, line);
        kit.table_append();
      }
    }
    kit.table_close();
    return d;
  }();
  return folder;
}

// The program as start-up leaves it, with the big quiz chosen and open.
class Game {
 public:
  explicit Game(bool colour)
      : console_(colour), wk_(console_), reporter_(wk_), kit_(reporter_), s_(kit_, wk_, console_, printer_) {
    s_.data.folder = data_folder();
    kit_.table_kit_init();
    wk_.screen_clear();
    wk_.cursor_set(-1, -1);
    frame::colour_scheme_set(s_.frame.colours, console_);
    quizdata::open_catalogue(kit_, wk_, s_.data.folder, s_.data.quizzes);
    frame::quiz_menu_build(wk_, s_.frame.colours, quizdata::menu_titles(s_.data.quizzes), s_.frame.windows);
    frame::create_window_set(wk_, s_.frame.colours, s_.frame.windows);
    define_block_windows(wk_, s_.game);
    console_.add_key(console::kKeyEnter);
    opened_ = quizdata::choose_and_open_quiz(kit_, wk_, s_.frame, s_.data) && s_.data.quizzes.chosen_quiz == 0;
  }
  ~Game() { kit_.table_close_all(); }

  bool opened() const { return opened_; }
  app::Program& state() { return s_; }
  int kit_errors() const { return reporter_.reports(); }

 private:
  console::HeadlessConsole console_;
  screen::WindowKit wk_;
  frame::KitErrorWindow reporter_;
  xbase::TableKit kit_;
  printer::MemoryPrinter printer_;
  app::Program s_;
  bool opened_ = false;
};

void check(benchmark::State& state, Game& game) {
  if (!game.opened()) state.SkipWithError("the quiz did not open");
  if (game.kit_errors() > 0) state.SkipWithError("the table kit reported an error");
}

// A game that starts with NEXT_ITEM 0: shuffle, rebuild, deal, help list.
void BM_SelectItemsWithShuffle(benchmark::State& state) {
  Game game(state.range(0) != 0);
  check(state, game);
  app::Program& s = game.state();
  for (auto _ : state) {
    s.data.quizzes.quiz_next_items[0] = 0;
    deal_onto_board(s.session());
  }
  check(state, game);
  state.SetLabel(state.range(0) ? "colour" : "monochrome");
}
BENCHMARK(BM_SelectItemsWithShuffle)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A game in the middle of the order: the deal and the help list only.
void BM_SelectItemsDealOnly(benchmark::State& state) {
  Game game(true);
  check(state, game);
  app::Program& s = game.state();
  s.data.quizzes.quiz_next_items[0] = 0;
  deal_onto_board(s.session());
  const int16_t middle = s.data.quizzes.quiz_next_items[0];
  for (auto _ : state) {
    s.data.quizzes.quiz_next_items[0] = middle;
    deal_onto_board(s.session());
  }
  check(state, game);
}
BENCHMARK(BM_SelectItemsDealOnly)->Unit(benchmark::kMicrosecond);

// Start-up and the opening of the quiz when both its indexes are missing:
// the clue index on 65,534 records and the SEQUENCE index on 32,767, behind
// "Indexing...".
void BM_OpenQuizBuildingIndexes(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::remove((data_folder() + "BIG3.NTX").c_str());
    std::remove((data_folder() + "BIG5.NTX").c_str());
    state.ResumeTiming();
    Game game(true);
    check(state, game);
  }
}
BENCHMARK(BM_OpenQuizBuildingIndexes)->Unit(benchmark::kMillisecond);

}  // namespace
