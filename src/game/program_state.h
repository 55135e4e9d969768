// The state of the whole run: one instance, owned by the entry routine and
// passed by reference to every screen. Arrays indexed by player (1, 2) or
// by block (1..16) leave entry 0 unused so the code reads like the rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console/console.h"
#include "platform/console/random.h"
#include "platform/printer/printer.h"
#include "platform/screen/window_kit.h"
#include "platform/xbase/folder_lock.h"
#include "platform/xbase/table_kit.h"

// Colour attributes by role, chosen once at start-up.
struct ColourScheme {
  int16_t colour_display = 1;  // 1 colour, 0 monochrome
  uint8_t attr_normal = 0x0F;
  uint8_t attr_player1 = 0x05;
  uint8_t attr_player2 = 0x03;
  uint8_t attr_block_player1 = 0x50;
  uint8_t attr_block_player2 = 0x30;
  uint8_t attr_board = 0x1F;
  uint8_t attr_revealed_text = 0x1E;
  uint8_t attr_menu = 0x70;
  uint8_t attr_menu_bar = 0x4F;
  uint8_t attr_title = 0x71;
  uint8_t attr_message = 0x75;
  uint8_t attr_hint = 0x04;
  uint8_t attr_clue_window = 0x4F;
  uint8_t attr_answer_box = 0x70;
  uint8_t attr_answer_field = 0x1F;
  uint8_t attr_form = 0x30;
  uint8_t attr_form_field = 0x1E;
};

// The windows created once at start-up (the block windows are in the block
// records).
struct WindowSet {
  screen::WindowHandle main_window = 0;
  screen::WindowHandle status_window = 0;
  screen::WindowHandle result_window = 0;
  screen::WindowHandle bonus_window = 0;
  screen::WindowHandle indexing_window = 0;
  screen::WindowHandle quiz_menu_window = 0;
};

inline constexpr int kMaxQuizzes = 100;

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
  std::array<int16_t, kMaxQuizzes> quiz_next_items{};
  std::array<int16_t, kMaxQuizzes> quiz_high_scores{};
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

// The sorted answers of the current game and the menu that offers them.
struct HelpList {
  std::array<std::string, 17> help_list;  // entry 0 is always empty
  int16_t entry_width = 13;
  screen::WindowHandle help_list_window = 0;
};

inline constexpr int kMaxClueLines = 20;

struct BlockRecord {
  std::string name1;   // at most 15 characters
  std::string name2;   // at most 15 characters
  std::string answer;  // at most 31 characters
  int16_t item_id = 0;
  int16_t top_row = 0;
  int16_t left_column = 0;
  screen::WindowHandle window = 0;
  int32_t attribute = 0;
  int32_t record_number = 0;
  int16_t state = 0;  // 0 open, 1 or 2 won by that player, 9 revealed
  int16_t clue_count = 0;
  int16_t clue_width = 0;
  std::array<std::string, kMaxClueLines> clue_lines;  // at most 70 characters each
};

inline constexpr int16_t kBlockOpen = 0;
inline constexpr int16_t kBlockRevealed = 9;

struct GameState {
  std::array<std::string, 3> entered_name{"", "          ", "          "};  // exactly 10 characters
  std::array<std::string, 3> player_name;
  int16_t player_count = 1;
  int16_t current_player = 1;
  std::array<int16_t, 3> score{};
  std::array<int16_t, 3> score_column{};
  int16_t use_help_list = 1;
  int16_t clues_one_at_a_time = 1;
  int16_t study_sheet_on = 0;
  int16_t study_records_added = 0;
  int16_t cursor_block = 1;
  int16_t cursor_row = 1;
  int16_t cursor_column = 1;
  int16_t blocks_used = 0;
  std::string result_text;
  std::array<BlockRecord, 17> blocks;  // 1..16
};

// The study table of missed blocks.
struct StudyTable {
  xbase::TableHandle study_table = 0;
  xbase::FieldHandle player_field = 0;
  xbase::FieldHandle record_field = 0;
};

struct ProgramState {
  ProgramState(xbase::TableKit& kit_, screen::WindowKit& wk_, console::Console& console_,
               printer::Printer& printer_)
      : kit(kit_), wk(wk_), console(console_), printer(printer_) {}

  std::string data_directory;
  bool keep_running = true;
  ColourScheme colours;
  WindowSet windows;
  QuizList quizzes;
  QuizTables quiz;
  HelpList help;
  GameState game;
  StudyTable study;
  console::Random random;

  xbase::TableKit& kit;
  screen::WindowKit& wk;
  console::Console& console;
  printer::Printer& printer;
};
