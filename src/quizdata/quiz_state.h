// The quiz data's state: the catalogue and its quiz list, the chosen quiz's
// tables, the items of a deal and the help list of the current game.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/screen/window_kit.h"
#include "xbase/folder_lock.h"
#include "xbase/table_kit.h"
#include "quizrules/quiz_limits.h"

namespace quizdata {

inline constexpr int kMaxQuizzes = quizrules::kMaxQuizzes;
// A deal is this many items, one for each block of the board.
inline constexpr int kItemsPerGame = 16;
inline constexpr int kMaxClueLines = quizrules::kMaxClues;

// The catalogue and the quiz list read from it.
struct QuizList {
  xbase::TableHandle catalogue_table = 0;
  xbase::FieldHandle next_item_field = 0;
  xbase::FieldHandle high_score_field = 0;
  std::string catalogue_path;
  std::string catalogue_index_path;
  // The file opened at start-up; another program may put a new one in its
  // place while the game runs.
  xbase::FileIdentity catalogue_identity;
  int16_t quiz_count = 0;
  int16_t quit_choice = 0;
  // Entry quit_choice holds "Quit" and 26 blanks. The quiz menu keeps
  // references to these strings: they never change once read.
  std::array<std::string, kMaxQuizzes + 1> quiz_titles;
  std::array<std::string, kMaxQuizzes> quiz_file_names;
  // NEXT_ITEM as this run last read or stored it; every deal reads the
  // catalogue's own value under the folder's lock and stores its claim at
  // once, so that games on one quiz deal on from each other.
  std::array<int16_t, kMaxQuizzes> quiz_next_items{};
  std::array<int16_t, kMaxQuizzes> quiz_high_scores{};
  // HIGHSCORE as read at start-up: the write-back at exit has something to
  // store only where a game of this run has raised it.
  std::array<int16_t, kMaxQuizzes> quiz_high_scores_read{};
  // Each quiz's record number in the catalogue, so that a deal finds its
  // record at once (checked by FILENAME; 0 when not known).
  std::array<int32_t, kMaxQuizzes> quiz_records{};
  int16_t chosen_quiz = 0;
};

// The chosen quiz's tables and field handles.
struct QuizTables {
  xbase::TableHandle clue_table = 0;
  xbase::FieldHandle clue_field = 0;
  xbase::FieldHandle clue_id_field = 0;
  xbase::TableHandle quiz_data_table = 0;
  xbase::IndexHandle sequence_index = 0;
  std::string sequence_index_path;
  xbase::FieldHandle item_id_field = 0;
  xbase::FieldHandle name1_field = 0;
  xbase::FieldHandle name2_field = 0;
  xbase::FieldHandle sequence_field = 0;
  // The quiz data table and the SEQUENCE index the game has open, as they
  // were when it opened them (another player's shuffle replaces the index).
  xbase::FileIdentity data_table_identity;
  xbase::FileIdentity sequence_index_identity;
};

// One item of a deal as read from the quiz's tables.
struct DealtItem {
  std::string name1;   // at most 15 characters
  std::string name2;   // at most 15 characters
  std::string answer;  // at most 31 characters
  int16_t item_id = 0;
  int32_t record_number = 0;
  int16_t clue_count = 0;
  int16_t clue_width = 0;
  std::array<std::string, kMaxClueLines> clue_lines;  // at most 70 characters each
};

// The items of one deal, 1..kItemsPerGame (entry 0 is unused).
using Deal = std::array<DealtItem, kItemsPerGame + 1>;

// The sorted answers of the current game (one for each item) and the menu
// that offers them.
struct HelpList {
  std::array<std::string, kItemsPerGame + 1> help_list;  // entry 0 is always empty
  int16_t entry_width = 13;
  screen::WindowHandle help_list_window = 0;
};

// What the quiz data keeps for the whole run: the data folder (with its
// slash), the quiz list, the chosen quiz's tables and the help list.
struct QuizData {
  std::string folder;
  QuizList quizzes;
  QuizTables quiz;
  HelpList help;
};

}  // namespace quizdata
