#include "quizdata/quiz_tables.h"

#include <initializer_list>
#include <vector>

#include "platform/text/path_text.h"
#include "xbase/file_names.h"
#include "quizdata/data_folder_lock.h"

namespace {

constexpr char kFilesMissing[] = "Data Or Clue File Missing.";
constexpr char kTooFewRecords[] = "File Must Contain 16 Or More Records.";
constexpr int kItemsPerGame = 16;

// Builds the index behind the "Indexing..." window.
xbase::IndexHandle create_index_shown(ProgramState& s, const std::string& path,
                                      const std::string& key_expression) {
  screen::WindowKit& wk = s.wk;
  wk.window_activate(s.windows.indexing_window);
  wk.window_write_centred(1, "Indexing...");
  // A large table takes a while to index: the window is put on the
  // terminal before the build starts, not after it.
  s.console.present();
  const xbase::IndexHandle index = s.kit.index_create(path, key_expression);
  wk.window_deactivate(s.windows.indexing_window);
  return index;
}

// Opens the index, or builds it when it is missing and this process holds
// the data folder alone; a reader that finds it missing sets `wants_alone`.
xbase::IndexHandle open_or_create_index(ProgramState& s, const std::string& path, const std::string& key_expression,
                                        bool alone, bool* wants_alone) {
  if (xbase::index_exists(path, s.kit.file_system())) return s.kit.index_open(path);
  if (!alone) {
    *wants_alone = true;
    return 0;
  }
  return create_index_shown(s, path, key_expression);
}

// A table name in the refusal fits the message box with room to spare.
constexpr size_t kLongestTableName = 40;

// The first of the fields that the selected table lacks, or "" when it has
// them all. Asked before the indexes are opened or built and the fields
// taken, so that a table made without one gives one message, not an error
// window for every use of the field.
std::string first_missing_field(const xbase::TableKit& kit, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!kit.table_has_field(name)) return name;
  return std::string();
}

// The lines of the refusal of a table that lacks a field.
std::vector<std::string> missing_field_message(ProgramState& s, const std::string& table_path,
                                               const std::string& field) {
  std::string folder, name;
  xbase::split_path(xbase::resolve_file_name(table_path, s.kit.file_system()), &folder, &name);
  return {"Field " + field + " Missing In " + text::path_for_screen(name, kLongestTableName) + ".", ""};
}

void close_table(ProgramState& s, xbase::TableHandle table) {
  if (table <= 0) return;
  s.kit.table_select(table);
  s.kit.table_close();
}

void show_intro_if_any(ProgramState& s, const std::string& path) {
  std::string text;
  if (!read_intro_text(s.kit.file_system(), path, text)) return;
  const std::string& title = s.quizzes.quiz_titles[s.quizzes.chosen_quiz];
  show_intro_text(s, text, " " + xbase::strip_trailing_blanks(title) + " ");
}

// Opens the chosen quiz's two tables with their indexes. On failure the
// tables opened here are closed again; `message` holds the lines to show
// before "Press Any Key...", or none when the table kit has already shown why.
// With `alone` the data folder is held alone and missing indexes are built;
// otherwise it is shared with other readers, and an index found missing
// ends the try with `wants_alone` set.
bool open_chosen_quiz(ProgramState& s, std::vector<std::string>& message, bool alone, bool* wants_alone) {
  xbase::TableKit& kit = s.kit;
  QuizTables& t = s.quiz;
  const std::string& f = s.quizzes.quiz_file_names[s.quizzes.chosen_quiz];
  const std::string d = s.data_directory;
  t.clue_table = 0;
  t.quiz_data_table = 0;

  if (!quiz_file_name_is_safe(f)) {
    message = {kFilesMissing};
    return false;
  }
  const std::string clue_path = d + f + "4.DBF";
  const std::string data_path = d + f + "1.DBF";
  // Opened, and missing indexes built, under the data folder's lock: no
  // other player's program builds or replaces them meanwhile. When it stays
  // taken, the message has been shown.
  xbase::FolderLock lock;
  if (!lock_data_folder(s, lock, 1, alone ? xbase::LockKind::kExclusive : xbase::LockKind::kShared)) return false;

  if (!xbase::file_exists(clue_path, s.kit.file_system())) {
    message = {kFilesMissing};
    return false;
  }
  t.clue_table = kit.table_open(clue_path);
  if (t.clue_table <= 0) {
    // Going on would attach the indexes to whatever table is selected.
    t.clue_table = 0;
    return false;
  }
  bool ok = true;
  std::string missing = first_missing_field(kit, {"ID", "CLUE"});
  if (!missing.empty()) {
    message = missing_field_message(s, clue_path, missing);
    ok = false;
  } else {
    kit.table_set_filter(xbase::record_is_deleted);
    open_or_create_index(s, d + f + "5.NTX", "ID", alone, wants_alone);
    t.clue_field = kit.table_field("CLUE");
    t.clue_id_field = kit.table_field("ID");
    ok = !*wants_alone;
  }

  if (ok && !xbase::file_exists(data_path, s.kit.file_system())) {
    message = {kFilesMissing};
    ok = false;
  } else if (ok) {
    t.quiz_data_table = kit.table_open(data_path);
    if (t.quiz_data_table <= 0) {
      t.quiz_data_table = 0;
      ok = false;
    }
  }
  if (ok) {
    missing = first_missing_field(kit, {"ID", "NAME1", "NAME2", "SEQUENCE"});
    if (!missing.empty()) {
      message = missing_field_message(s, data_path, missing);
      ok = false;
    }
  }
  if (ok) {
    kit.table_set_filter(xbase::record_is_deleted);
    t.sequence_index_path = d + f + "3.NTX";
    t.sequence_index = open_or_create_index(s, t.sequence_index_path, "SEQUENCE", alone, wants_alone);
    ok = !*wants_alone;
  }
  if (ok) {
    t.item_id_field = kit.table_field("ID");
    t.name1_field = kit.table_field("NAME1");
    t.name2_field = kit.table_field("NAME2");
    t.sequence_field = kit.table_field("SEQUENCE");
    t.data_table_identity = xbase::file_identity(data_path, s.kit.file_system());
    t.sequence_index_identity = xbase::file_identity(t.sequence_index_path, s.kit.file_system());
    if (kit.table_record_count() < kItemsPerGame) {
      message = {kTooFewRecords};
      ok = false;
    }
  }
  if (!ok) {
    close_table(s, t.quiz_data_table);
    close_table(s, t.clue_table);
    t.quiz_data_table = 0;
    t.clue_table = 0;
    return false;
  }
  lock.release();
  show_intro_if_any(s, d + f + ".TXT");
  return true;
}

// Reading the quiz takes the data folder's lock shared with other readers;
// a quiz with an index to build is opened with the folder held alone.
bool open_chosen_quiz(ProgramState& s, std::vector<std::string>& message) {
  const std::string prefix = s.data_directory + s.quizzes.quiz_file_names[s.quizzes.chosen_quiz];
  const bool alone = !xbase::index_exists(prefix + "5.NTX", s.kit.file_system()) ||
                     !xbase::index_exists(prefix + "3.NTX", s.kit.file_system());
  bool wants_alone = false;
  if (open_chosen_quiz(s, message, alone, &wants_alone)) return true;
  return wants_alone && open_chosen_quiz(s, message, true, &wants_alone);
}

}  // namespace

bool quiz_file_name_is_safe(const std::string& file_name) {
  return file_name.find('/') == std::string::npos && file_name.find('\0') == std::string::npos &&
         file_name != "." && file_name != "..";
}

bool choose_and_open_quiz(ProgramState& s) {
  screen::WindowKit& wk = s.wk;
  QuizList& q = s.quizzes;

  const int r = wk.menu_run(s.windows.quiz_menu_window);
  q.chosen_quiz = static_cast<int16_t>(r == screen::kNoChoice ? q.quit_choice : r - 1);

  bool result = true;
  if (q.chosen_quiz != q.quit_choice) {
    std::vector<std::string> message;
    result = open_chosen_quiz(s, message);
    if (!result && !message.empty()) {
      message.push_back("Press Any Key...");
      wk.message_box_lines("", message);
    }
  }

  wk.window_activate(s.windows.main_window);
  wk.window_set_attribute(s.colours.attr_normal);
  wk.window_clear(0);
  return result;
}
