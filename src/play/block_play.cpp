// Playing one block: its clue lines one by one or all at once, the falling
// point value, the answer typed or picked from the help list, and the score.
#include "play/block_play.h"

#include <cstdio>
#include <string>

#include "platform/console/keys.h"
#include "play/board.h"
#include "play/help_screens.h"
#include "play/scoring.h"

namespace play {
namespace {

using console::kKeyDown;
using console::kKeyEnter;
using console::kKeyEsc;
using console::kKeyF1;

constexpr int kSpace = 32;
constexpr int kAnswerWidth = 31;
// The answer box's rectangle, its border included.
constexpr int kAnswerTop = 22;
constexpr int kAnswerLeft = 20;
constexpr int kAnswerBottom = 24;
constexpr int kAnswerRight = 61;

// The windows of one block play; all save what they cover.
struct PlayWindows {
  screen::WindowHandle points = 0;
  screen::WindowHandle answer = 0;
  screen::WindowHandle clues = 0;
};

PlayWindows define_windows(screen::WindowKit& wk, const frame::ColourScheme& c, const BlockRecord& b) {
  PlayWindows w;

  // One row of ten cells on the board's top edge.
  w.points = wk.window_define(0, 35, 0, 44);
  wk.window_save_under();
  wk.window_set_attribute(c.attr_clue_window);
  wk.window_activate(w.points);

  // Shown only while an answer is taken.
  w.answer = wk.window_define(kAnswerTop, kAnswerLeft, kAnswerBottom, kAnswerRight);
  wk.window_save_under();
  wk.window_set_border(screen::kBorderSingle, c.attr_answer_box);
  wk.window_set_attribute(c.attr_answer_box);

  // As tall as the clue lines, one blank column each side of the longest.
  const int left = 38 - b.clue_width / 2;
  w.clues = wk.window_define(1, left, b.clue_count + 2, left + b.clue_width + 3);
  wk.window_save_under();
  wk.window_set_border(screen::kBorderDouble, c.attr_clue_window);
  wk.window_set_attribute(c.attr_clue_window);
  wk.window_activate(w.clues);
  wk.window_clear(0);
  return w;
}

bool in_answer_box(int point) {
  const int row = console::point_row(point);
  const int column = console::point_column(point);
  return row >= kAnswerTop && row <= kAnswerBottom && column >= kAnswerLeft && column <= kAnswerRight;
}

// The answer box: the typed text, or the help list's entry for a blank one.
std::string take_answer(screen::WindowKit& wk, const frame::ColourScheme& colours, const quizdata::HelpList& help,
                        const GameState& g, screen::WindowHandle answer_window) {
  std::string typed_answer(kAnswerWidth, ' ');

  wk.window_activate(answer_window);
  wk.window_clear(0);
  wk.window_write(0, 1, "Answer: ");
  while (true) {
    wk.field_set_attribute(colours.attr_answer_field);
    wk.field_define_text(0, 9, typed_answer);
    // Every key that ends the read submits the text, Esc included; F1 only
    // shows the help and the same text is edited again.
    if (wk.field_read_all() != kKeyF1) break;
    show_help(wk, colours, HelpContext::kAnswer);
  }
  wk.window_deactivate(answer_window);

  if (typed_answer == std::string(kAnswerWidth, ' ') && g.use_help_list) {
    const int n = wk.menu_run(help.help_list_window);
    if (n >= 1 && n <= kBoardBlocks) typed_answer = help.help_list[static_cast<size_t>(n)];
  }
  return xbase::strip_trailing_blanks(typed_answer);
}

}  // namespace

bool answer_matches(std::string_view typed, std::string_view answer) {
  if (typed.size() != answer.size()) return false;
  auto fold = [](unsigned char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<unsigned char>(ch - 'a' + 'A') : ch;
  };
  for (size_t i = 0; i < typed.size(); ++i) {
    if (fold(typed[i]) != fold(answer[i])) return false;
  }
  return true;
}

void beep(console::Console& console) { console.tone(100, 100); }

int16_t play_block(xbase::TableKit& kit, screen::WindowKit& wk, const frame::FrameState& frame,
                   const quizdata::QuizData& data, GameState& g) {
  const frame::ColourScheme& colours = frame.colours;
  BlockRecord& b = g.blocks[static_cast<size_t>(g.cursor_block)];
  g.lines_shown = 0;

  if (b.clue_count == 0) {
    wk.message_box("", {"Error - No Clue Found For:", b.answer, "", "Press Any Key..."});
    return 0;
  }

  int16_t point_value = kFullPoints;
  const PlayWindows w = define_windows(wk, colours, b);

  int lines_shown = 0;
  bool bonus_earned = false;
  bool going_on = true;
  bool answered_right = false;

  while (lines_shown < b.clue_count && !answered_right && going_on) {
    char points_text[16];
    std::snprintf(points_text, sizeof points_text, "%d Pts.", point_value);
    wk.window_select(w.points);
    wk.window_clear(0);
    wk.window_write(0, 1, points_text);

    wk.window_select(w.clues);
    if (g.clues_one_at_a_time) {
      wk.window_write(lines_shown, 1, b.clue_lines[lines_shown]);
      ++lines_shown;
    } else {
      for (int k = 0; k < b.clue_count; ++k) wk.window_write(k, 1, b.clue_lines[k]);
      lines_shown = b.clue_count;
    }

    bool cycle_ends = false;
    while (!cycle_ends) {
      // With the last line on the screen the answer box opens by itself.
      int key = lines_shown < b.clue_count ? wk.key_read() : kKeyEnter;
      // Pointing at the answer box's place opens it, as Enter does; pointing
      // anywhere else is no key at all (no beep).
      if (console::is_point(key)) {
        if (!in_answer_box(key)) continue;
        key = kKeyEnter;
      }
      switch (key) {
        case kKeyEnter: {
          cycle_ends = true;
          const std::string typed = take_answer(wk, colours, data.help, g, w.answer);
          int16_t& score = g.score[g.current_player];
          if (answer_matches(typed, b.answer)) {
            going_on = false;
            answered_right = true;
            b.state = won_by(g.current_player);
            score = static_cast<int16_t>(score + point_value);
            if (g.player_count == 2 && completes_line(g, g.cursor_block)) {
              bonus_earned = true;
              score = static_cast<int16_t>(score + kLineBonus);
            }
          } else {
            apply_wrong_answer(score);
            draw_scores(wk, frame, g);
            point_value = point_value_after_a_line(point_value);
            beep(wk.console());
          }
          break;
        }
        case kSpace:
        case kKeyDown:
          point_value = point_value_after_a_line(point_value);
          cycle_ends = true;
          break;
        case kKeyEsc:
          going_on = false;
          cycle_ends = true;
          break;
        case kKeyF1:
          show_help(wk, colours, HelpContext::kClues);
          break;
        default:
          beep(wk.console());
          break;
      }
    }
  }

  wk.window_close(w.answer);
  wk.window_deactivate(w.clues);
  wk.window_close(w.clues);
  wk.window_deactivate(w.points);
  wk.window_close(w.points);

  if (bonus_earned) {
    wk.console().tone(700, 250);
    const screen::WindowHandle bonus = frame.windows.bonus_window;
    // Its plain attribute back before it is shown, so that only the
    // message blinks.
    wk.window_select(bonus);
    wk.window_set_attribute(colours.attr_message);
    wk.window_activate(bonus);
    wk.window_set_attribute(frame::blinking(colours.attr_message));
    wk.window_write_centred(1, line_bonus_text());
    wk.console().sleep_ms(3000);
    wk.window_deactivate(bonus);
  }

  g.lines_shown = static_cast<int16_t>(lines_shown);
  kit.table_select(data.quiz.quiz_data_table);
  return answered_right ? 1 : 0;
}

}  // namespace play
