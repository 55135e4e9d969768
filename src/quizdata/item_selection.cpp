#include "quizdata/item_selection.h"

#include <algorithm>
#include <array>

#include "quizdata/catalogue.h"
#include "quizdata/data_folder_lock.h"
#include "quizdata/help_list.h"
#include "quizrules/folder_schema.h"

namespace quizdata {
namespace {

constexpr int kMaxNameLength = quizrules::kMaxName;
constexpr size_t kMaxClueLength = quizrules::kMaxClue;

// A field's text as the block record holds it: up to its first zero byte,
// without trailing blanks, cut to `max_length` (and the blanks that the cut
// leaves at the end removed as well).
std::string field_text(const xbase::TableKit& kit, xbase::FieldHandle field, size_t max_length) {
  std::string text = kit.table_get_text(field);
  text.resize(std::min(text.find('\0'), text.size()));
  return xbase::strip_trailing_blanks(xbase::strip_trailing_blanks(text).substr(0, max_length));
}

// Gives every live item a new random SEQUENCE from 0 to 999 and rebuilds the
// index on it; the walk is in record order, with the index closed.
void shuffle(xbase::TableKit& kit, console::Random& random, QuizTables& t, const DealProgress& progress) {
  kit.index_close(t.sequence_index);
  // Once SEQUENCE is rewritten the old index no longer fits the records: it
  // is emptied first, under its own name, so that a shuffle cut short (a
  // full disk, a killed run) leaves no index, which the next opening builds
  // under that name, rather than a wrong one.
  kit.index_discard(t.sequence_index_path);
  // The walk of table_top, table_put_number, table_write_record and
  // table_skip, in large blocks: under the folder's lock nobody else writes
  // the table.
  kit.table_renumber(t.sequence_field, [&random, &progress] {
    progress();
    return static_cast<int32_t>(random.next() % 1000);
  });
  t.sequence_index = kit.index_create(t.sequence_index_path, quizrules::kSequenceKey);
  t.sequence_index_identity = xbase::file_identity(t.sequence_index_path, kit.file_system());
  kit.table_top();
}

// Under the data folder's lock: true when the quiz data table open is still
// the folder's, with the SEQUENCE index opened anew when another player's
// shuffle has replaced it since.
bool quiz_files_still_ours(xbase::TableKit& kit, QuizData& data) {
  QuizTables& t = data.quiz;
  const std::string data_path =
      data.folder + data.quizzes.quiz_file_names[static_cast<size_t>(data.quizzes.chosen_quiz)] + quizrules::kDataTableSuffix;
  // A new quiz put in its place by the quiz tool: a shuffle of the old one
  // would write its index over the new quiz's.
  if (t.data_table_identity.known() && xbase::file_identity(data_path, kit.file_system()) != t.data_table_identity)
    return false;
  if (!xbase::index_exists(t.sequence_index_path, kit.file_system())) {
    // Emptied by another player's shuffle that was cut short: built anew
    // from the SEQUENCE values as they stand.
    kit.index_close(t.sequence_index);
    t.sequence_index = kit.index_create(t.sequence_index_path, quizrules::kSequenceKey);
    t.sequence_index_identity = xbase::file_identity(t.sequence_index_path, kit.file_system());
    return true;
  }
  const xbase::FileIdentity index_now = xbase::file_identity(t.sequence_index_path, kit.file_system());
  if (index_now.known() && t.sequence_index_identity.known() && index_now != t.sequence_index_identity) {
    kit.index_close(t.sequence_index);
    t.sequence_index = kit.index_open(t.sequence_index_path);
    t.sequence_index_identity = index_now;
  }
  return true;
}

// Loads the item on which the quiz data table stands, and its clue lines,
// into `b`.
void load_item(xbase::TableKit& kit, const QuizTables& t, DealtItem& b, const DealProgress& progress) {

  b.record_number = kit.table_record_number();
  b.item_id = static_cast<int16_t>(kit.table_get_number(t.item_id_field));
  progress();
  b.name1 = field_text(kit, t.name1_field, kMaxNameLength);
  b.name2 = field_text(kit, t.name2_field, kMaxNameLength);
  b.answer = build_answer(b);

  progress();
  b.clue_count = 0;
  b.clue_width = 0;
  kit.table_select(t.clue_table);
  kit.table_seek_number(b.item_id);
  while (b.clue_count < kMaxClueLines && !kit.table_eof()) {
    if (static_cast<int16_t>(kit.table_get_number(t.clue_id_field)) != b.item_id) break;
    progress();
    std::string& line = b.clue_lines[b.clue_count];
    line = field_text(kit, t.clue_field, kMaxClueLength);
    if (static_cast<int>(line.size()) > b.clue_width) b.clue_width = static_cast<int16_t>(line.size());
    ++b.clue_count;
    kit.table_skip(1);
  }
  progress();
}

}  // namespace

bool select_items(xbase::TableKit& kit, screen::WindowKit& wk, console::Random& random,
                  const frame::ColourScheme& colours, QuizData& data, Deal& deal, const DealProgress& progress) {
  QuizTables& t = data.quiz;
  QuizList& q = data.quizzes;
  HelpList& help = data.help;
  int16_t& next_item = q.quiz_next_items[static_cast<size_t>(q.chosen_quiz)];

  random.seed(static_cast<uint32_t>(wk.console().time_of_day_seconds()) & 0xFFFF);
  help.help_list[0].clear();
  kit.table_select(t.quiz_data_table);

  // The shuffle and the deal run with the data folder held alone, so that
  // they never meet another player's shuffle or deal of the same quiz.
  xbase::FolderLock lock;
  if (!lock_data_folder(wk, data.folder, lock)) return false;
  if (!quiz_files_still_ours(kit, data)) {
    lock.release();
    // The order kept for the old quiz means nothing in the new one.
    next_item = 0;
    show_quiz_in_use(wk);
    return false;
  }

  // The deal goes on where the last deal of any game left the quiz, as the
  // catalogue holds it now, and claims its items there before the lock goes.
  claim_catalogue_place(kit, q, &next_item);
  // A NEXT_ITEM beyond the table (it was replaced by a smaller one since)
  // starts the order anew.
  if (next_item < 0 || next_item > kit.table_record_count()) next_item = 0;
  if (next_item == 0) {
    shuffle(kit, random, t, progress);
  } else {
    kit.table_go(next_item);
  }

  // The claim: the sixteen records that follow in the order, and the place
  // after them stored in the catalogue, all while the folder is held alone.
  std::array<int32_t, kItemsPerGame + 1> records{};  // 0: the blank record past the end
  bool wrapped = false;
  for (int i = 1; i <= kItemsPerGame; ++i) {
    progress();
    // Only the record reached by table_go can be deleted; skip and top pass
    // over deleted records, so this ends on a live record or, when there is
    // none, on the blank record at the end of the file.
    while (xbase::record_is_deleted(kit)) {
      progress();
      kit.table_skip(1);
      if (kit.table_eof()) kit.table_top();
    }
    records[static_cast<size_t>(i)] = kit.table_eof() ? 0 : kit.table_record_number();
    kit.table_skip(1);
    if (kit.table_eof()) {
      kit.table_top();
      wrapped = true;
    }
  }
  next_item = wrapped ? 0 : static_cast<int16_t>(kit.table_record_number());
  store_catalogue_place(kit, q, next_item);
  lock.release();

  // The items and their clue lines are read once the lock is given back, so
  // that the others' deals wait only for the claim: a shuffle rewrites no
  // field but SEQUENCE in place, and the quiz tool puts new files in the
  // place of old ones rather than changing them.
  for (int i = 1; i <= kItemsPerGame; ++i) {
    kit.table_select(t.quiz_data_table);
    const int32_t record = records[static_cast<size_t>(i)];
    if (record > 0) {
      kit.table_go(record);
    } else {
      kit.table_top();  // no live record: the blank one past the end
    }
    DealtItem& item = deal[static_cast<size_t>(i)];
    load_item(kit, t, item, progress);
    help.help_list[static_cast<size_t>(i)] = item.answer;
  }
  kit.table_select(t.quiz_data_table);

  sort_help_list(help);
  progress();
  build_help_list_menu(wk, colours, help);
  return true;
}

std::string build_answer(const DealtItem& b) {
  return xbase::strip_trailing_blanks(xbase::strip_trailing_blanks(b.name1) + " " +
                                      xbase::strip_trailing_blanks(b.name2));
}

}  // namespace quizdata
