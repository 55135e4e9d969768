// The end of a game (the result pop-up and the high score) and of a quiz
// (the study sheet offered).
#include "play/end_game.h"

#include <algorithm>

#include "play/board.h"
#include "quizdata/catalogue.h"
#include "study/study_sheet.h"

namespace play {
namespace {


std::string result_line(const GameState& g) {
  if (g.player_count != 2) return "Quiz Over!";
  if (g.score[2] > g.score[1]) return "The Winner Is - " + g.player_name[2] + "!";
  if (g.score[1] > g.score[2]) return "The Winner Is - " + g.player_name[1] + "!";
  return "It's A Tie!";
}

}  // namespace

void end_game(screen::WindowKit& wk, const frame::FrameState& frame, quizdata::QuizList& q, GameState& g) {
  const frame::ColourScheme& c = frame.colours;

  // The player switch after the last turn has happened: rewrite the name of
  // the player who took that turn without its blink.
  wk.window_activate(frame.windows.status_window);
  if (g.current_player == 1) {
    wk.window_set_attribute(c.attr_player2);
    wk.window_write(1, 62, g.player_name[2]);
  } else {
    wk.window_set_attribute(c.attr_player1);
    wk.window_write(1, 3, g.player_name[1]);
  }
  if (g.cursor_block >= 1 && g.cursor_block <= kBoardBlocks) {
    const BlockRecord& b = g.blocks[static_cast<size_t>(g.cursor_block)];
    draw_block(wk, c, g, g.cursor_block, static_cast<uint8_t>(b.attribute), false);
  }

  if (g.score[1] <= 0 && g.score[2] <= 0) return;

  const int quiz = q.chosen_quiz;
  if (quiz >= 0 && quiz < quizdata::kMaxQuizzes) {
    int16_t& high = q.quiz_high_scores[static_cast<size_t>(quiz)];
    high = std::max({high, g.score[1], g.score[2]});
  }

  g.result_text = result_line(g);

  // The window gets its plain attribute back before it is shown, so that
  // only the text blinks, at this game's end and at every later one.
  const screen::WindowHandle result = frame.windows.result_window;
  wk.window_select(result);
  wk.window_set_attribute(c.attr_message);
  wk.window_activate(result);
  wk.window_set_attribute(frame::blinking(c.attr_message));
  wk.window_write_centred(1, g.result_text);
  wk.key_read();
  wk.window_deactivate(result);
}

void offer_study_sheet(const Session& s) {
  const GameState& g = s.game;
  if (!g.study_sheet_on || g.study_records_added <= 0) return;
  study::print_study_sheet(s.kit, s.wk, s.printer, s.frame.colours, s.data.quiz, s.study,
                           {quizdata::chosen_title(s.data.quizzes), g.player_name});
}

}  // namespace play
