#include "quizdata/catalogue.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/text/path_text.h"
#include "quizdata/data_folder_lock.h"

namespace {

constexpr size_t kTitleWidth = 30;
// The box is the longest line plus six columns wide and must fit in 80.
constexpr size_t kLongestBoxLine = 74;

void show_missing_catalogue(ProgramState& s) {
  s.wk.message_box("", {text::path_for_screen(s.quizzes.catalogue_path, kLongestBoxLine),
                        "Error opening file GW.DBF. If the data files",
                        "are not in the current directory, specify", "the directory on the command line.",
                        "For Example:  gridwit /media/quiz", "", "Press Any Key..."});
}

// The entry after the last quiz read is the menu's Quit.
void set_quit_entry(QuizList& q) {
  q.quit_choice = q.quiz_count;
  q.quiz_titles[q.quit_choice] = "Quit" + std::string(26, ' ');
}

// Reads the live catalogue records in title order, at most a hundred.
void read_quiz_list(ProgramState& s) {
  xbase::TableKit& kit = s.kit;
  QuizList& q = s.quizzes;
  const xbase::FieldHandle title_field = kit.table_field("TITLE");
  const xbase::FieldHandle file_name_field = kit.table_field("FILENAME");

  q.quiz_count = 0;
  kit.table_top();
  for (int i = 0; i < kMaxQuizzes && !kit.table_eof(); ++i) {
    ++q.quiz_count;
    // A title wider than the menu's thirty columns is cut to them.
    q.quiz_titles[i] = kit.table_get_text(title_field).substr(0, kTitleWidth);
    q.quiz_file_names[i] = xbase::strip_trailing_blanks(kit.table_get_text(file_name_field));
    q.quiz_next_items[i] = static_cast<int16_t>(kit.table_get_number(q.next_item_field));
    q.quiz_high_scores[i] = static_cast<int16_t>(kit.table_get_number(q.high_score_field));
    kit.table_skip(1);
  }
  set_quit_entry(q);
}

// The catalogue's fields and its index, on the table just opened.
void attach_catalogue_index(ProgramState& s) {
  xbase::TableKit& kit = s.kit;
  QuizList& q = s.quizzes;
  q.next_item_field = kit.table_field("NEXT_ITEM");
  q.high_score_field = kit.table_field("HIGHSCORE");
  kit.table_set_filter(xbase::record_is_deleted);
  q.catalogue_index_path = s.data_directory + "GW.NTX";
  if (xbase::index_exists(q.catalogue_index_path, s.kit.file_system())) {
    kit.index_open(q.catalogue_index_path);
  } else {
    kit.index_create(q.catalogue_index_path, "UPPER(TITLE)");
  }
  q.catalogue_identity = xbase::file_identity(q.catalogue_path, s.kit.file_system());
}

std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Another program (the quiz tool) has put a new catalogue in place of the one
// open since start-up: the new one is opened, and since its order and its
// records may differ, each record goes with the quiz of its FILENAME. False
// when the new one cannot be opened.
bool reopen_replaced_catalogue(ProgramState& s) {
  xbase::TableKit& kit = s.kit;
  QuizList& q = s.quizzes;
  kit.table_select(q.catalogue_table);
  kit.table_close();
  q.catalogue_table = 0;
  if (!xbase::file_exists(q.catalogue_path, s.kit.file_system())) return false;
  const xbase::TableHandle table = kit.table_open(q.catalogue_path);
  if (table <= 0) return false;
  q.catalogue_table = table;
  attach_catalogue_index(s);
  return true;
}

void write_back_by_file_name(ProgramState& s) {
  xbase::TableKit& kit = s.kit;
  QuizList& q = s.quizzes;
  const xbase::FieldHandle file_name_field = kit.table_field("FILENAME");
  std::vector<bool> written(static_cast<size_t>(q.quiz_count), false);
  for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) {
    const std::string f = upper_case(xbase::strip_trailing_blanks(kit.table_get_text(file_name_field)));
    for (int i = 0; i < q.quiz_count; ++i) {
      if (written[static_cast<size_t>(i)] || upper_case(q.quiz_file_names[i]) != f) continue;
      written[static_cast<size_t>(i)] = true;
      kit.table_put_number(q.next_item_field, q.quiz_next_items[i]);
      const int16_t stored = static_cast<int16_t>(kit.table_get_number(q.high_score_field));
      if (stored < q.quiz_high_scores[i]) kit.table_put_number(q.high_score_field, q.quiz_high_scores[i]);
      break;
    }
  }
}

// How often the write-back at exit asks for the data folder before the run's
// values are given up.
constexpr int kWriteBackTries = 3;

}  // namespace

int16_t open_catalogue(ProgramState& s) {
  xbase::TableKit& kit = s.kit;
  QuizList& q = s.quizzes;

  q.catalogue_path = s.data_directory + "GW.DBF";
  if (!xbase::file_exists(q.catalogue_path, s.kit.file_system())) {
    show_missing_catalogue(s);
    return 0;
  }
  // Read under the data folder's lock, so that a catalogue being replaced
  // or its index being built is never read half-way.
  xbase::FolderLock lock;
  if (!lock_data_folder(s, lock)) return 0;
  q.catalogue_table = kit.table_open(q.catalogue_path);
  if (q.catalogue_table <= 0) {
    // The kit has shown why; with no catalogue there are no quizzes, and no
    // index is built for a table that is not open.
    q.catalogue_table = 0;
    q.quiz_count = 0;
    set_quit_entry(q);
    return 1;
  }
  attach_catalogue_index(s);
  read_quiz_list(s);
  return 1;
}

// The records are paired with the quiz list by position, walking the same
// order in which the list was read. Under the data folder's lock each
// HIGHSCORE is read as another player's program may just have written it, so
// the higher score survives, and NEXT_ITEM is that of the last program to
// end. When the lock stays taken through every try, this run's values are
// not written: the catalogue is left whole, as the other program writes it.
void write_back_catalogue(ProgramState& s) {
  xbase::TableKit& kit = s.kit;
  QuizList& q = s.quizzes;
  if (q.catalogue_table <= 0) return;
  xbase::FolderLock lock;
  if (!lock_data_folder(s, lock, kWriteBackTries)) return;
  if (q.catalogue_identity.known() &&
      xbase::file_identity(q.catalogue_path, s.kit.file_system()) != q.catalogue_identity) {
    if (reopen_replaced_catalogue(s)) write_back_by_file_name(s);
    return;
  }
  kit.table_select(q.catalogue_table);
  kit.table_top();
  for (int i = 0; i < q.quiz_count && !kit.table_eof(); ++i) {
    kit.table_put_number(q.next_item_field, q.quiz_next_items[i]);
    const int16_t stored = static_cast<int16_t>(kit.table_get_number(q.high_score_field));
    if (stored < q.quiz_high_scores[i]) kit.table_put_number(q.high_score_field, q.quiz_high_scores[i]);
    kit.table_skip(1);
  }
}
