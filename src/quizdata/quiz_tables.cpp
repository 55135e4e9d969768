#include "quizdata/quiz_tables.h"

#include <initializer_list>
#include <vector>

#include "platform/text/path_text.h"
#include "xbase/file_names.h"
#include "quizdata/data_folder_lock.h"

namespace quizdata {
namespace {

constexpr char kFilesMissing[] = "Data Or Clue File Missing.";
constexpr char kTooFewRecords[] = "File Must Contain 16 Or More Records.";

// Builds the index behind the "Indexing..." window.
xbase::IndexHandle create_index_shown(xbase::TableKit& kit, screen::WindowKit& wk, const frame::WindowSet& windows,
                                      const std::string& path, const std::string& key_expression) {
  wk.window_activate(windows.indexing_window);
  wk.window_write_centred(1, "Indexing...");
  // A large table takes a while to index: the window is put on the
  // terminal before the build starts, not after it.
  wk.console().present();
  const xbase::IndexHandle index = kit.index_create(path, key_expression);
  wk.window_deactivate(windows.indexing_window);
  return index;
}

// Opens the index, or builds it when it is missing and this process holds
// the data folder alone; a reader that finds it missing sets `wants_alone`.
xbase::IndexHandle open_or_create_index(xbase::TableKit& kit, screen::WindowKit& wk, const frame::WindowSet& windows,
                                        const std::string& path, const std::string& key_expression, bool alone,
                                        bool* wants_alone) {
  if (xbase::index_exists(path, kit.file_system())) return kit.index_open(path);
  if (!alone) {
    *wants_alone = true;
    return 0;
  }
  return create_index_shown(kit, wk, windows, path, key_expression);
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
std::vector<std::string> missing_field_message(xbase::TableKit& kit, const std::string& table_path,
                                               const std::string& field) {
  std::string folder, name;
  xbase::split_path(xbase::resolve_file_name(table_path, kit.file_system()), &folder, &name);
  return {"Field " + field + " Missing In " + text::path_for_screen(name, kLongestTableName) + ".", ""};
}

void close_table(xbase::TableKit& kit, xbase::TableHandle table) {
  if (table <= 0) return;
  kit.table_select(table);
  kit.table_close();
}

void show_intro_if_any(xbase::TableKit& kit, screen::WindowKit& wk, const frame::ColourScheme& colours,
                       const QuizList& q, const std::string& path) {
  std::string text;
  if (!read_intro_text(kit.file_system(), path, text)) return;
  const std::string& title = q.quiz_titles[static_cast<size_t>(q.chosen_quiz)];
  show_intro_text(wk, colours, text, " " + xbase::strip_trailing_blanks(title) + " ");
}

// Opens the chosen quiz's two tables with their indexes. On failure the
// tables opened here are closed again; `message` holds the lines to show
// before "Press Any Key...", or none when the table kit has already shown why.
// With `alone` the data folder is held alone and missing indexes are built;
// otherwise it is shared with other readers, and an index found missing
// ends the try with `wants_alone` set.
bool open_chosen_quiz(xbase::TableKit& kit, screen::WindowKit& wk, const frame::FrameState& frame, QuizData& data,
                      std::vector<std::string>& message, bool alone, bool* wants_alone) {
  QuizTables& t = data.quiz;
  const std::string& f = data.quizzes.quiz_file_names[static_cast<size_t>(data.quizzes.chosen_quiz)];
  const std::string d = data.folder;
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
  if (!lock_data_folder(wk, d, lock, 1, alone ? xbase::LockKind::kExclusive : xbase::LockKind::kShared)) return false;

  if (!xbase::file_exists(clue_path, kit.file_system())) {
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
    message = missing_field_message(kit, clue_path, missing);
    ok = false;
  } else {
    kit.table_set_filter(xbase::record_is_deleted);
    open_or_create_index(kit, wk, frame.windows, d + f + "5.NTX", "ID", alone, wants_alone);
    t.clue_field = kit.table_field("CLUE");
    t.clue_id_field = kit.table_field("ID");
    ok = !*wants_alone;
  }

  if (ok && !xbase::file_exists(data_path, kit.file_system())) {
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
      message = missing_field_message(kit, data_path, missing);
      ok = false;
    }
  }
  if (ok) {
    kit.table_set_filter(xbase::record_is_deleted);
    t.sequence_index_path = d + f + "3.NTX";
    t.sequence_index =
        open_or_create_index(kit, wk, frame.windows, t.sequence_index_path, "SEQUENCE", alone, wants_alone);
    ok = !*wants_alone;
  }
  if (ok) {
    t.item_id_field = kit.table_field("ID");
    t.name1_field = kit.table_field("NAME1");
    t.name2_field = kit.table_field("NAME2");
    t.sequence_field = kit.table_field("SEQUENCE");
    t.data_table_identity = xbase::file_identity(data_path, kit.file_system());
    t.sequence_index_identity = xbase::file_identity(t.sequence_index_path, kit.file_system());
    if (kit.table_record_count() < kItemsPerGame) {
      message = {kTooFewRecords};
      ok = false;
    }
  }
  if (!ok) {
    close_table(kit, t.quiz_data_table);
    close_table(kit, t.clue_table);
    t.quiz_data_table = 0;
    t.clue_table = 0;
    return false;
  }
  lock.release();
  show_intro_if_any(kit, wk, frame.colours, data.quizzes, d + f + ".TXT");
  return true;
}

// Reading the quiz takes the data folder's lock shared with other readers;
// a quiz with an index to build is opened with the folder held alone.
bool open_chosen_quiz(xbase::TableKit& kit, screen::WindowKit& wk, const frame::FrameState& frame, QuizData& data,
                      std::vector<std::string>& message) {
  const std::string prefix =
      data.folder + data.quizzes.quiz_file_names[static_cast<size_t>(data.quizzes.chosen_quiz)];
  const bool alone = !xbase::index_exists(prefix + "5.NTX", kit.file_system()) ||
                     !xbase::index_exists(prefix + "3.NTX", kit.file_system());
  bool wants_alone = false;
  if (open_chosen_quiz(kit, wk, frame, data, message, alone, &wants_alone)) return true;
  return wants_alone && open_chosen_quiz(kit, wk, frame, data, message, true, &wants_alone);
}

}  // namespace

bool quiz_file_name_is_safe(const std::string& file_name) {
  return file_name.find('/') == std::string::npos && file_name.find('\0') == std::string::npos &&
         file_name != "." && file_name != "..";
}

bool choose_and_open_quiz(xbase::TableKit& kit, screen::WindowKit& wk, const frame::FrameState& frame,
                          QuizData& data) {
  QuizList& q = data.quizzes;

  const int r = wk.menu_run(frame.windows.quiz_menu_window);
  q.chosen_quiz = static_cast<int16_t>(r == screen::kNoChoice ? q.quit_choice : r - 1);

  bool result = true;
  if (q.chosen_quiz != q.quit_choice) {
    std::vector<std::string> message;
    result = open_chosen_quiz(kit, wk, frame, data, message);
    if (!result && !message.empty()) {
      message.push_back("Press Any Key...");
      wk.message_box_lines("", message);
    }
  }

  wk.window_activate(frame.windows.main_window);
  wk.window_set_attribute(frame.colours.attr_normal);
  wk.window_clear(0);
  return result;
}

}  // namespace quizdata
