#include "workshop/previews.h"

#include <algorithm>

#include "frame/colour_scheme.h"
#include "platform/console/headless_console.h"
#include "platform/screen/window_kit.h"
#include "platform/text/cp437.h"
#include "xbase/table_kit.h"
#include "play/block_play.h"
#include "quizdata/quiz_tables.h"
#include "quizrules/intro_layout.h"
#include "quizrules/intro_text.h"
#include "quizrules/quiz_limits.h"
#include "quizrules/quiz_rules.h"

namespace workshop {
namespace {

// The table kit is not used by the windows drawn here; its reports go
// nowhere.
class SilentReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError&) override {}
  void report_fatal(const xbase::KitError&) override {}
};

// Ends the drawing at the first key the game waits for.
struct WaitsForKey {};

// The parts of the game that a preview draws, with headless kits, drawn
// until it waits for a key.
class HeadlessGame {
 public:
  HeadlessGame() : console_(true), wk_(console_), kit_(reporter_) {
    console_.on_script_exhausted([this] {
      shot_ = console_.screen();
      throw WaitsForKey{};
    });
    frame::colour_scheme_set(frame_.colours, console_);
    // The main window as the game leaves it before a quiz: cleared in
    // attr_normal.
    const screen::WindowHandle main = wk_.window_define(0, 0, 23, 79);
    wk_.window_set_attribute(frame_.colours.attr_normal);
    wk_.window_activate(main);
    wk_.window_clear(0);
  }

  xbase::TableKit& kit() { return kit_; }
  screen::WindowKit& wk() { return wk_; }
  const frame::FrameState& frame() const { return frame_; }
  const quizdata::QuizData& data() const { return data_; }
  play::GameState& game() { return game_; }

  template <typename Draw>
  console::CellGrid draw(Draw draw) {
    try {
      draw();
    } catch (const WaitsForKey&) {
    }
    return shot_;
  }

 private:
  console::HeadlessConsole console_;
  screen::WindowKit wk_;
  SilentReporter reporter_;
  xbase::TableKit kit_;
  frame::FrameState frame_;
  quizdata::QuizData data_;
  play::GameState game_;
  console::CellGrid shot_;
};

}  // namespace

bool preview_intro(const quizrules::Quiz& quiz, console::CellGrid* screen) {
  if (quiz.intro.empty()) return false;
  const std::string text = quizrules::intro_text_as_read(quizrules::intro_file_bytes(quiz.intro));
  // The window's title is the catalogue's TITLE, kept to its 30 characters.
  const std::string title = quiz.title.substr(0, std::min(quiz.title.size(), size_t{quizrules::kMaxTitle}));
  HeadlessGame game;
  *screen = game.draw([&] {
    quizdata::show_intro_text(game.wk(), game.frame().colours, text, " " + xbase::strip_trailing_blanks(title) + " ");
  });
  return true;
}

bool preview_clues(const quizrules::Quiz& quiz, size_t item, bool all_at_once, console::CellGrid* screen) {
  if (item >= quiz.items.size() || quiz.items[item].clues.empty()) return false;
  const quizrules::Item& it = quiz.items[item];
  HeadlessGame game;
  play::GameState& g = game.game();
  g.cursor_block = 1;
  g.player_count = 1;
  g.current_player = 1;
  g.clues_one_at_a_time = all_at_once ? 0 : 1;
  play::BlockRecord& b = g.blocks[1];
  b.clue_count = 0;
  b.clue_width = 0;
  // As the deal loads them: at most 20 lines, each as the table holds it.
  for (const std::string& line : it.clues) {
    if (b.clue_count >= quizdata::kMaxClueLines) break;
    std::string shown = xbase::strip_trailing_blanks(line.substr(0, std::min(line.size(), size_t{quizrules::kMaxClue})));
    b.clue_width = std::max<int16_t>(b.clue_width, static_cast<int16_t>(shown.size()));
    b.clue_lines[static_cast<size_t>(b.clue_count)] = shown;
    ++b.clue_count;
  }
  b.answer = quizrules::build_answer(it.name1, it.name2);
  *screen = game.draw([&] { play::play_block(game.kit(), game.wk(), game.frame(), game.data(), g); });
  return true;
}

Json screen_to_json(const console::CellGrid& screen) {
  Json rows = Json::array();
  Json attrs = Json::array();
  for (const auto& row : screen.cells) {
    std::string bytes;
    Json a = Json::array();
    for (const console::Cell& cell : row) {
      bytes += static_cast<char>(cell.ch);
      a.push_back(cell.attr);
    }
    rows.push_back(text::cp437_to_utf8(bytes));
    attrs.push_back(a);
  }
  return {{"rows", rows}, {"attrs", attrs}};
}

}  // namespace workshop
