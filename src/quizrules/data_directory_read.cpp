// The data directory's reads: the catalogue, a quiz back from its tables,
// a quiz's item count, each under the folder's shared lock.
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "quizrules/catalogue_records.h"
#include "quizrules/data_directory.h"
#include "quizrules/intro_text.h"
#include "quizrules/quiz_rules.h"
#include "quizrules/safe_files.h"
#include "xbase/file_names.h"
#include "xbase/folder_lock.h"

namespace quizrules {

// Fills the four handles from the table that is open at the moment, so the catalogue must be
// opened first. Columns are found by name, whatever their order; a handle of 0 or less counts as a
// missing column and ends the search with an error.
bool DataDirectory::open_catalogue_fields(CatalogueFields* fields, std::string* error) {
  struct Wanted {
    const char* name;
    xbase::FieldHandle* handle;
  } wanted[] = {{kTitleField, &fields->title},
                {kFileNameField, &fields->file_name},
                {kNextItemField, &fields->next_item},
                {kHighScoreField, &fields->high_score}};
  for (const Wanted& w : wanted) {
    *w.handle = kit_.table_field(w.name);
    if (*w.handle <= 0) {
      *error = std::string(kCatalogueTable) + " in " + dir_ + " has no field " + w.name;
      return false;
    }
  }
  return true;
}

// Callers go by the return value: a failure met during the walk can leave the entries read so far
// in the list.
bool DataDirectory::read_catalogue(std::vector<CatalogueEntry>* entries, std::string* error) {
  entries->clear();
  xbase::FolderLock lock;
  // Takes no lock of its own when the caller has set lock_held_, as read_quiz and restore do.
  if (!lock_for_reading(&lock, error)) return false;
  const std::string table = xbase::resolve_file_name(path(kCatalogueTable), fs_);
  if (table.empty()) {
    *error = dir_ + " has no catalogue " + kCatalogueTable + " (gridwit-quiz new " + dir_ + " makes one)";
    return false;
  }
  kit_.table_open(table);
  if (kit_failed("cannot read " + table, error)) return false;
  CatalogueFields fields;
  // A missing column is kept in ok instead of returned at once, so that the table is closed on
  // that path too.
  bool ok = open_catalogue_fields(&fields, error);
  if (ok) {
    for (kit_.table_top_unfiltered(); !kit_.table_eof(); kit_.table_skip_unfiltered(1)) {
      if (!is_live(kit_)) continue;
      CatalogueEntry entry;
      // The record's own number, not its place in the list: with record 2 deleted, the entries
      // carry 1 and 3. restore hands these numbers to unlist.
      entry.record = kit_.table_record_number();
      entry.title = xbase::strip_trailing_blanks(kit_.table_get_text(fields.title));
      entry.file_name = xbase::strip_trailing_blanks(kit_.table_get_text(fields.file_name));
      entry.next_item = kit_.table_get_number(fields.next_item);
      entry.high_score = kit_.table_get_number(fields.high_score);
      entries->push_back(entry);
    }
  }
  kit_.table_close();
  // Failures during the walk show up here; when a column was missing, its more exact message
  // stays.
  if (ok && kit_failed("cannot read " + table, error)) return false;
  return ok;
}

// An empty table gives 0, while -1 stands for a bad name, a missing file, a lock not obtained or a
// failed read.
int32_t DataDirectory::live_item_count(const std::string& file_name) {
  if (!is_valid_file_name(file_name)) return -1;  // never a path out of the folder
  const std::string data = xbase::resolve_file_name(path(QuizFileNames(file_name).data_table), fs_);
  if (data.empty()) return -1;
  xbase::FolderLock lock;
  std::string ignored;
  if (!lock_for_reading(&lock, &ignored)) return -1;
  // Compared as a count, so that failures from before this call do not spoil the result: 2 before
  // and 2 after is a good read, 3 after gives -1.
  const int failures = reporter_.failures();
  kit_.table_open(data);
  int32_t count = 0;
  if (reporter_.failures() == failures) {
    for (kit_.table_top_unfiltered(); !kit_.table_eof(); kit_.table_skip_unfiltered(1))
      if (is_live(kit_)) ++count;
    kit_.table_close();
  }
  return reporter_.failures() == failures ? count : -1;
}

bool DataDirectory::read_quiz(const std::string& file_name, Quiz* quiz, std::string* error) {
  *quiz = Quiz{};
  // The catalogue and the quiz's tables as one moment shows them.
  xbase::FolderLock lock;
  if (!lock_for_reading(&lock, error)) return false;
  // Lets read_catalogue below run under the lock just taken. Declared after the lock, it is undone
  // before the lock object goes.
  const HeldLock held(this);
  std::vector<CatalogueEntry> entries;
  if (!read_catalogue(&entries, error)) return false;
  const CatalogueEntry* entry = nullptr;
  for (const CatalogueEntry& e : entries)
    if (same_file_name(e.file_name, file_name)) {
      entry = &e;
      break;
    }
  if (entry == nullptr) {
    *error = "the catalogue of " + dir_ + " has no quiz with the file name " + file_name;
    return false;
  }
  // The name comes from the table and is about to become part of paths, so it is checked first.
  if (!is_valid_file_name(entry->file_name)) {
    *error = "the quiz's file name \"" + entry->file_name + "\" is not 1 to 8 letters, digits or _";
    return false;
  }
  quiz->title = entry->title;
  quiz->file_name = entry->file_name;
  const QuizFileNames names(entry->file_name);

  const std::string data = xbase::resolve_file_name(path(names.data_table), fs_);
  const std::string clues = xbase::resolve_file_name(path(names.clue_table), fs_);
  // Only the two tables are required; the indexes are not consulted and the introduction may be
  // absent.
  if (data.empty() || clues.empty()) {
    *error = "the quiz " + entry->file_name + " lacks " + (data.empty() ? names.data_table : names.clue_table);
    return false;
  }
  kit_.table_open(data);
  if (kit_failed("cannot read " + data, error)) return false;
  const xbase::FieldHandle id = kit_.table_field(kIdField), name1 = kit_.table_field(kName1Field),
                           name2 = kit_.table_field(kName2Field);
  // Runs parallel to quiz->items: ids[i] is the id of items[i], so both grow in the same pass.
  std::vector<int32_t> ids;
  if (!reporter_.failed()) {
    for (kit_.table_top_unfiltered(); !kit_.table_eof(); kit_.table_skip_unfiltered(1)) {
      if (!is_live(kit_)) continue;
      Item item;
      item.name1 = xbase::strip_trailing_blanks(kit_.table_get_text(name1));
      item.name2 = xbase::strip_trailing_blanks(kit_.table_get_text(name2));
      ids.push_back(kit_.table_get_number(id));
      quiz->items.push_back(std::move(item));
    }
  }
  kit_.table_close();
  if (kit_failed("cannot read " + data, error)) return false;

  kit_.table_open(clues);
  if (kit_failed("cannot read " + clues, error)) return false;
  const xbase::FieldHandle clue_id = kit_.table_field(kIdField), clue = kit_.table_field(kClueField);
  // Groups clue lines by id wherever they stand: records with ids 7, 3, 7 give item 7 the first
  // and third lines, in that order.
  std::map<int32_t, std::vector<std::string>> lines_by_id;
  if (!reporter_.failed()) {
    for (kit_.table_top_unfiltered(); !kit_.table_eof(); kit_.table_skip_unfiltered(1))
      if (is_live(kit_))
        lines_by_id[kit_.table_get_number(clue_id)].push_back(
            xbase::strip_trailing_blanks(kit_.table_get_text(clue)));
  }
  kit_.table_close();
  if (kit_failed("cannot read " + clues, error)) return false;
  // An item without clue lines keeps an empty list, lines whose id no live item has are dropped,
  // and items sharing an id each get a copy.
  for (size_t i = 0; i < quiz->items.size(); ++i) {
    auto it = lines_by_id.find(ids[i]);
    if (it != lines_by_id.end()) quiz->items[i].clues = it->second;
  }

  const std::string intro = xbase::resolve_file_name(path(names.intro), fs_);
  if (!intro.empty()) {
    std::string bytes;
    if (!read_file(fs_, intro, &bytes)) {
      *error = "cannot read " + intro + ": " + std::strerror(errno);
      return false;
    }
    std::vector<std::string> lines;
    for (const std::string& line : intro_file_lines(bytes)) lines.emplace_back(trim_blanks(line));
    quiz->intro = join_paragraphs(lines);
  }
  return true;
}

}  // namespace quizrules
