#include "quizdata/catalogue.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/text/path_text.h"
#include "quizdata/data_folder_lock.h"
#include "quizrules/folder_schema.h"

namespace quizdata {
namespace {

constexpr size_t kTitleWidth = 30;
// The box is the longest line plus six columns wide and must fit in 80.
constexpr size_t kLongestBoxLine = 74;

void show_missing_catalogue(screen::WindowKit& wk, const QuizList& q) {
  wk.message_box("", {text::path_for_screen(q.catalogue_path, kLongestBoxLine),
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
void read_quiz_list(xbase::TableKit& kit, QuizList& q) {
  const xbase::FieldHandle title_field = kit.table_field(quizrules::kTitleField);
  const xbase::FieldHandle file_name_field = kit.table_field(quizrules::kFileNameField);

  q.quiz_count = 0;
  kit.table_top();
  for (int i = 0; i < kMaxQuizzes && !kit.table_eof(); ++i) {
    ++q.quiz_count;
    // A title wider than the menu's thirty columns is cut to them.
    q.quiz_titles[i] = kit.table_get_text(title_field).substr(0, kTitleWidth);
    q.quiz_file_names[i] = xbase::strip_trailing_blanks(kit.table_get_text(file_name_field));
    q.quiz_next_items[i] = static_cast<int16_t>(kit.table_get_number(q.next_item_field));
    q.quiz_high_scores[i] = static_cast<int16_t>(kit.table_get_number(q.high_score_field));
    q.quiz_high_scores_read[i] = q.quiz_high_scores[i];
    q.quiz_records[i] = kit.table_record_number();
    kit.table_skip(1);
  }
  set_quit_entry(q);
}

// The catalogue's fields and its index (q.catalogue_index_path), on the
// table just opened; a missing index is built only by a process that holds
// the folder alone.
void attach_catalogue_index(xbase::TableKit& kit, QuizList& q, bool may_build) {
  q.next_item_field = kit.table_field(quizrules::kNextItemField);
  q.high_score_field = kit.table_field(quizrules::kHighScoreField);
  kit.table_set_filter(xbase::record_is_deleted);
  if (xbase::index_exists(q.catalogue_index_path, kit.file_system())) {
    kit.index_open(q.catalogue_index_path);
  } else if (may_build) {
    kit.index_create(q.catalogue_index_path, "UPPER(TITLE)");
  }
  q.catalogue_identity = xbase::file_identity(q.catalogue_path, kit.file_system());
}

std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Another program (the quiz tool) has put a new catalogue in place of the one
// open since start-up: the new one is opened, and since its order and its
// records may differ, each quiz's record is found again by its FILENAME.
// False when the new one cannot be opened.
bool reopen_replaced_catalogue(xbase::TableKit& kit, QuizList& q) {
  const xbase::TableHandle before = kit.table_select(q.catalogue_table);
  kit.table_close();
  q.catalogue_table = 0;
  q.quiz_records.fill(0);
  bool ok = false;
  if (xbase::file_exists(q.catalogue_path, kit.file_system())) {
    const xbase::TableHandle table = kit.table_open(q.catalogue_path);
    if (table > 0) {
      q.catalogue_table = table;
      attach_catalogue_index(kit, q, true);
      ok = true;
    }
  }
  if (before != q.catalogue_table) kit.table_select(before);
  return ok;
}

// Under the folder's exclusive lock: the catalogue open is the folder's own
// (opened anew when another program has replaced it). False when there is
// none to write to.
bool catalogue_is_current(xbase::TableKit& kit, QuizList& q) {
  if (q.catalogue_table <= 0) return false;
  if (q.catalogue_identity.known() &&
      xbase::file_identity(q.catalogue_path, kit.file_system()) != q.catalogue_identity)
    return reopen_replaced_catalogue(kit, q);
  return true;
}

bool record_is_quiz(const xbase::TableKit& kit, xbase::FieldHandle file_name_field, const QuizList& q, int quiz) {
  return !xbase::record_is_deleted(kit) &&
         upper_case(xbase::strip_trailing_blanks(kit.table_get_text(file_name_field))) ==
             upper_case(q.quiz_file_names[static_cast<size_t>(quiz)]);
}

// With the catalogue selected and current: puts it on the record of quiz i,
// found by FILENAME in any case (where it was last seen first), and returns
// its number; 0 when the catalogue no longer lists the quiz.
int32_t go_to_quiz_record(xbase::TableKit& kit, QuizList& q, int quiz) {
  const xbase::FieldHandle file_name_field = kit.table_field(quizrules::kFileNameField);
  int32_t& known = q.quiz_records[static_cast<size_t>(quiz)];
  if (known > 0 && known <= kit.table_record_count()) {
    kit.table_go(known);
    if (record_is_quiz(kit, file_name_field, q, quiz)) return known;
  }
  known = 0;
  for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) {
    if (record_is_quiz(kit, file_name_field, q, quiz)) {
      known = kit.table_record_number();
      break;
    }
  }
  return known;
}

// How often the write-back at exit asks for the data folder before the run's
// values are given up.
constexpr int kWriteBackTries = 3;

}  // namespace

std::span<const std::string> menu_titles(const QuizList& q) {
  const size_t count = static_cast<size_t>(std::clamp<int>(q.quit_choice, 0, kMaxQuizzes)) + 1;
  return std::span<const std::string>(q.quiz_titles.data(), count);
}

std::string chosen_title(const QuizList& q) {
  if (q.chosen_quiz < 0 || q.chosen_quiz > kMaxQuizzes) return {};
  return xbase::strip_trailing_blanks(q.quiz_titles[static_cast<size_t>(q.chosen_quiz)]);
}

int16_t open_catalogue(xbase::TableKit& kit, screen::WindowKit& wk, const std::string& folder, QuizList& q) {
  q.catalogue_path = folder + quizrules::kCatalogueTable;
  q.catalogue_index_path = folder + quizrules::kCatalogueIndex;
  if (!xbase::file_exists(q.catalogue_path, kit.file_system())) {
    show_missing_catalogue(wk, q);
    return 0;
  }
  // Read under the data folder's lock, shared with other readers, so that a
  // catalogue being replaced or its index being built is never read
  // half-way; an index to build is built holding the folder alone.
  xbase::FolderLock lock;
  bool alone = !xbase::index_exists(q.catalogue_index_path, kit.file_system());
  if (!lock_data_folder(wk, folder, lock, 1, alone ? xbase::LockKind::kExclusive : xbase::LockKind::kShared)) return 0;
  q.catalogue_table = kit.table_open(q.catalogue_path);
  if (q.catalogue_table <= 0) {
    // The kit has shown why; with no catalogue there are no quizzes, and no
    // index is built for a table that is not open.
    q.catalogue_table = 0;
    q.quiz_count = 0;
    set_quit_entry(q);
    return 1;
  }
  attach_catalogue_index(kit, q, alone);
  if (!alone && !xbase::index_exists(q.catalogue_index_path, kit.file_system())) {
    // Gone since it was looked for (another program's rebuild cut short):
    // built now, with the folder held alone.
    if (!lock_data_folder(wk, folder, lock)) return 0;
    kit.table_select(q.catalogue_table);
    attach_catalogue_index(kit, q, true);
  }
  read_quiz_list(kit, q);
  return 1;
}

bool claim_catalogue_place(xbase::TableKit& kit, QuizList& q, int16_t* next_item) {
  if (!catalogue_is_current(kit, q)) return false;
  const xbase::TableHandle before = kit.table_select(q.catalogue_table);
  const bool found = go_to_quiz_record(kit, q, q.chosen_quiz) > 0;
  if (found) *next_item = static_cast<int16_t>(kit.table_get_number(q.next_item_field));
  kit.table_select(before);
  return found;
}

void store_catalogue_place(xbase::TableKit& kit, QuizList& q, int16_t next_item) {
  if (!catalogue_is_current(kit, q)) return;
  const xbase::TableHandle before = kit.table_select(q.catalogue_table);
  const int32_t record = go_to_quiz_record(kit, q, q.chosen_quiz);
  if (record > 0) {
    kit.table_put_number(q.next_item_field, next_item);
    kit.table_write_record(record);
  }
  kit.table_select(before);
}

// Each deal has already stored its place, so only high scores are left: a
// quiz whose score this run has raised gets it where the catalogue, read
// under the data folder's lock as another player's program may just have
// written it, holds less. A run that raised none takes no lock and writes
// nothing. When the lock stays taken through every try, this run's scores
// are not written: the catalogue is left whole, as the other program writes
// it.
void write_back_catalogue(xbase::TableKit& kit, screen::WindowKit& wk, const std::string& folder, QuizList& q) {
  if (q.catalogue_table <= 0) return;
  bool raised = false;
  for (int i = 0; i < q.quiz_count; ++i) raised = raised || q.quiz_high_scores[i] > q.quiz_high_scores_read[i];
  if (!raised) return;
  xbase::FolderLock lock;
  if (!lock_data_folder(wk, folder, lock, kWriteBackTries)) return;
  if (!catalogue_is_current(kit, q)) return;
  kit.table_select(q.catalogue_table);
  for (int i = 0; i < q.quiz_count; ++i) {
    if (q.quiz_high_scores[i] <= q.quiz_high_scores_read[i] || go_to_quiz_record(kit, q, i) <= 0) continue;
    const int16_t stored = static_cast<int16_t>(kit.table_get_number(q.high_score_field));
    if (stored < q.quiz_high_scores[i]) {
      kit.table_put_number(q.high_score_field, q.quiz_high_scores[i]);
      kit.table_write_record(kit.table_record_number());
    }
    q.quiz_high_scores_read[i] = std::max(stored, q.quiz_high_scores[i]);
  }
}

}  // namespace quizdata
