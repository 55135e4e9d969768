// The data directory's changes: a quiz added or replaced, a quiz removed,
// each one transaction under the folder's exclusive lock. New files are
// written beside the old under temporary names and renamed into place in
// the order the game relies on.
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "quizrules/catalogue_records.h"
#include "quizrules/data_directory.h"
#include "quizrules/intro_text.h"
#include "quizrules/quiz_limits.h"
#include "quizrules/quiz_rules.h"
#include "quizrules/quiz_version.h"
#include "quizrules/safe_files.h"
#include "xbase/dbf_table.h"
#include "xbase/file_names.h"
#include "xbase/folder_lock.h"

namespace quizrules {

bool DataDirectory::write_quiz_tables(const Quiz& quiz, std::vector<std::string>* temps, std::string* error) {
  const QuizFileNames names(quiz.file_name);
  const std::string data = temporary_name(path(names.data_table)), data_index = temporary_name(path(names.data_index));
  const std::string clues = temporary_name(path(names.clue_table)), clue_index = temporary_name(path(names.clue_index));
  for (const std::string& t : {data, data_index, clues, clue_index}) temps->push_back(t);
  remove_quietly(fs_, *temps);

  kit_.table_create(data, kDataFields, xbase::TableKit::Appends::kInBatches);
  if (kit_failed("cannot write " + data, error)) return false;
  const xbase::FieldHandle id = kit_.table_field(kIdField), name1 = kit_.table_field(kName1Field),
                           name2 = kit_.table_field(kName2Field), sequence = kit_.table_field(kSequenceField);
  for (size_t i = 0; i < quiz.items.size() && !reporter_.failed(); ++i) {
    kit_.table_blank_record();
    kit_.table_put_number(id, static_cast<int32_t>(i + 1));
    kit_.table_put_text(name1, quiz.items[i].name1);
    kit_.table_put_text(name2, quiz.items[i].name2);
    kit_.table_put_number(sequence, 0);
    kit_.table_append();
  }
  if (!reporter_.failed()) kit_.index_create(data_index, kSequenceKey);
  kit_.table_close();
  if (kit_failed("cannot write " + data, error)) return false;

  kit_.table_create(clues, kClueFields, xbase::TableKit::Appends::kInBatches);
  if (kit_failed("cannot write " + clues, error)) return false;
  const xbase::FieldHandle clue_id = kit_.table_field(kIdField), clue = kit_.table_field(kClueField);
  for (size_t i = 0; i < quiz.items.size() && !reporter_.failed(); ++i) {
    for (const std::string& line : quiz.items[i].clues) {
      kit_.table_blank_record();
      kit_.table_put_number(clue_id, static_cast<int32_t>(i + 1));
      kit_.table_put_text(clue, line);
      kit_.table_append();
    }
  }
  if (!reporter_.failed()) kit_.index_create(clue_index, kIdKey);
  kit_.table_close();
  if (kit_failed("cannot write " + clues, error)) return false;

  if (!quiz.intro.empty()) {
    const std::string intro = temporary_name(path(names.intro));
    temps->push_back(intro);
    remove_quietly(fs_, {intro});
    if (!write_file(fs_, intro, intro_file_bytes(quiz.intro))) {
      *error = "cannot write " + intro + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// The catalogue copied to its temporary name beside it (its index's
// temporary name cleared too), both listed in temps for removal on failure.
// A copy keeps the catalogue's own layout and any fields other tools added.
bool DataDirectory::copy_catalogue_aside(const std::string& from, std::vector<std::string>* temps,
                                         std::string* error) {
  const std::string table = temporary_name(path(kCatalogueTable)), index = temporary_name(path(kCatalogueIndex));
  temps->push_back(table);
  temps->push_back(index);
  remove_quietly(fs_, {table, index});
  if (!copy_file(fs_, from, table)) {
    *error = "cannot copy " + from + " to " + table + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool DataDirectory::write_catalogue(const CatalogueEntry& record, const std::string& from, bool replacing,
                                    std::vector<std::string>* temps, std::string* error) {
  const std::string table = temporary_name(path(kCatalogueTable)), index = temporary_name(path(kCatalogueIndex));
  if (!copy_catalogue_aside(from, temps, error)) return false;
  kit_.table_open(table);
  if (kit_failed("cannot write " + table, error)) return false;
  CatalogueFields fields;
  bool ok = open_catalogue_fields(&fields, error);
  const std::string file_name = upper_file_name(record.file_name);
  if (ok) {
    // A catalogue made by another tool may have narrower fields.
    const size_t title_width = kit_.table_get_text(fields.title).size();
    const size_t name_width = kit_.table_get_text(fields.file_name).size();
    if (title_width < record.title.size() || name_width < file_name.size()) {
      *error = std::string(kCatalogueTable) + " in " + dir_ + " holds titles of " + std::to_string(title_width) +
               " and file names of " + std::to_string(name_width) + " characters only";
      ok = false;
    }
  }
  if (ok && replacing) {
    std::vector<int32_t> records;
    for (kit_.table_top_unfiltered(); !kit_.table_eof(); kit_.table_skip_unfiltered(1))
      if (is_live(kit_) && same_file_name(xbase::strip_trailing_blanks(kit_.table_get_text(fields.file_name)), file_name))
        records.push_back(kit_.table_record_number());
    for (int32_t number : records) {
      kit_.table_go(number);
      kit_.table_put_text(fields.title, record.title);
      kit_.table_put_text(fields.file_name, file_name);
      kit_.table_put_number(fields.next_item, record.next_item);
      kit_.table_write_record(number);
    }
  } else if (ok) {
    kit_.table_blank_record();
    kit_.table_put_text(fields.title, record.title);
    kit_.table_put_text(fields.file_name, file_name);
    kit_.table_put_number(fields.next_item, record.next_item);
    kit_.table_put_number(fields.high_score, record.high_score);
    kit_.table_append();
  }
  if (ok && !reporter_.failed()) kit_.index_create(index, kCatalogueKey);
  kit_.table_close();
  if (ok && kit_failed("cannot write " + table, error)) return false;
  return ok;
}

// The game trusts an index that exists, so an index goes before its table
// is replaced and comes back after it: an interruption leaves at worst a
// missing index, which the game builds.
bool DataDirectory::commit_quiz(const Quiz& quiz, std::string* error) {
  const QuizFileNames names(quiz.file_name);
  struct Pair {
    const std::string& table;
    const std::string& index;
  } pairs[] = {{names.data_table, names.data_index}, {names.clue_table, names.clue_index}};
  for (const Pair& p : pairs) {
    if (!commit_table(path(p.table), path(p.index), error)) return false;
  }
  const std::string intro = xbase::name_for_writing(path(names.intro), fs_);
  const std::string written = temporary_name(path(names.intro));
  bool ok = quiz.intro.empty() ? remove_spellings(fs_, intro, false) : move_into_place(fs_, written, intro);
  if (!ok) *error = "cannot put " + intro + " in place: " + std::strerror(errno);
  return ok;
}

// A file that is replaced keeps the name it has (a memo file beside it and
// the scripts of other programs go by that name); a new one is named in
// upper case. The new files were written under the upper-case names'
// temporary names.
bool DataDirectory::commit_table(const std::string& table, const std::string& index, std::string* error) {
  const std::string table_name = xbase::name_for_writing(table, fs_), index_name = xbase::name_for_writing(index, fs_);
  if (!remove_spellings(fs_, index_name, false) || !move_into_place(fs_, temporary_name(table), table_name) ||
      !move_into_place(fs_, temporary_name(index), index_name)) {
    *error = "cannot put " + table_name + " in place: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool DataDirectory::commit_catalogue(std::string* error) {
  return commit_table(path(kCatalogueTable), path(kCatalogueIndex), error);
}

bool DataDirectory::find_entry(const std::string& file_name, CatalogueEntry* entry, bool* found,
                               std::string* error) {
  std::vector<CatalogueEntry> entries;
  if (!read_catalogue(&entries, error)) return false;
  *found = false;
  for (const CatalogueEntry& e : entries)
    if (same_file_name(e.file_name, file_name)) {
      *entry = e;
      *found = true;
      break;
    }
  return true;
}

bool DataDirectory::add(const Quiz& quiz, AddResult* result, std::string* error, const std::string* expected_version) {
  *result = AddResult{};
  if (!is_valid_file_name(quiz.file_name)) {
    *error = "the file name \"" + quiz.file_name + "\" must be 1 to 8 letters, digits or _";
    return false;
  }
  // A folder without a catalogue is refused below and gets no lock file.
  xbase::FolderLock lock;
  if (xbase::file_exists(path(kCatalogueTable), fs_) && !lock_folder(&lock, error)) return false;
  const HeldLock held(this);
  std::vector<CatalogueEntry> entries;
  if (!read_catalogue(&entries, error)) return false;
  CatalogueEntry old;
  for (const CatalogueEntry& e : entries) {
    if (!same_file_name(e.file_name, quiz.file_name)) continue;
    if (!result->replaced) {
      result->high_score = e.high_score;
      old = e;
    }
    result->replaced = true;
  }
  if (expected_version != nullptr) {
    // Under the lock: no other writer comes between this look and the write.
    if (result->replaced) {
      Quiz current;
      if (!read_quiz(old.file_name, &current, error)) return false;
      result->current_version = quiz_version(current);
    }
    if (expected_version->empty() && result->replaced) result->conflict = AddConflict::kInUse;
    if (!expected_version->empty() && !result->replaced) result->conflict = AddConflict::kRemoved;
    if (!expected_version->empty() && result->replaced && *expected_version != result->current_version)
      result->conflict = AddConflict::kChanged;
    if (result->conflict != AddConflict::kNone) {
      *error = result->conflict == AddConflict::kInUse     ? "the file name " + upper_file_name(quiz.file_name) +
                                                                 " is the file name of a quiz in the catalogue"
               : result->conflict == AddConflict::kRemoved ? "the quiz was removed meanwhile"
                                                           : "the quiz was changed meanwhile";
      result->replaced = false;
      return false;
    }
  }
  if (!result->replaced && entries.size() >= static_cast<size_t>(kMaxQuizzes)) {
    *error = "the catalogue of " + dir_ + " already holds " + std::to_string(entries.size()) +
             " quizzes; the game shows " + std::to_string(kMaxQuizzes) + " at most";
    return false;
  }
  const std::string catalogue = xbase::resolve_file_name(path(kCatalogueTable), fs_);
  CatalogueEntry record;
  record.title = quiz.title;
  record.file_name = quiz.file_name;

  std::vector<std::string> temps;
  bool ok = write_quiz_tables(quiz, &temps, error) && write_catalogue(record, catalogue, result->replaced, &temps, error);
  if (ok && !sync_files(fs_, temps)) {
    *error = "cannot write the new files in " + dir_ + ": " + std::strerror(errno);
    ok = false;
  }
  // The version replaced is kept: copied into the trash before anything of
  // it is overwritten.
  if (ok && result->replaced) ok = put_in_trash(old, false, &result->trashed, error);
  if (!ok) {
    remove_quietly(fs_, temps);
    discard_trash_entry(result->trashed);
    result->trashed.clear();
    return false;
  }
  {
    // A replaced quiz's catalogue record goes first: NEXT_ITEM 0 suits the
    // old tables and the new ones alike. A new quiz's files go first: they
    // are unused until the catalogue names them.
    ok = result->replaced ? commit_catalogue(error) && commit_quiz(quiz, error)
                          : commit_quiz(quiz, error) && commit_catalogue(error);
  }
  // Once the commit has begun, the copy of the old version is worth keeping.
  if (!ok) remove_quietly(fs_, temps);
  return ok;
}

// A copy of the catalogue with the records marked deleted (their first
// byte '*', as every xBase program marks them) and its index built anew.
bool DataDirectory::write_catalogue_without(const std::vector<int32_t>& records, const std::string& from,
                                            std::vector<std::string>* temps, std::string* error) {
  const std::string table = temporary_name(path(kCatalogueTable)), index = temporary_name(path(kCatalogueIndex));
  if (!copy_catalogue_aside(from, temps, error)) return false;
  {
    std::unique_ptr<xbase::DbfTable> copy;
    xbase::Status s = xbase::DbfTable::open(fs_, table, true, &copy);
    if (s.is_ok()) copy->set_today(kit_.today());
    for (size_t i = 0; s.is_ok() && i < records.size(); ++i) s = copy->mark_deleted(records[i]);
    if (s.is_ok()) s = copy->flush();
    if (!s.is_ok()) {
      *error = "cannot write " + table;
      return false;
    }
  }
  kit_.table_open(table);
  if (!reporter_.failed()) kit_.index_create(index, kCatalogueKey);
  kit_.table_close();
  return !kit_failed("cannot write " + table, error);
}

// The catalogue without the records named, put in place.
bool DataDirectory::unlist(const std::vector<int32_t>& records, std::string* error) {
  const std::string catalogue = xbase::resolve_file_name(path(kCatalogueTable), fs_);
  std::vector<std::string> temps;
  bool ok = write_catalogue_without(records, catalogue, &temps, error);
  if (ok && !sync_files(fs_, temps)) {
    *error = "cannot write the new files in " + dir_ + ": " + std::strerror(errno);
    ok = false;
  }
  if (ok) ok = commit_catalogue(error);
  if (!ok) remove_quietly(fs_, temps);
  return ok;
}

bool DataDirectory::remove(const std::string& file_name, std::string* error, std::string* trashed) {
  if (!is_valid_file_name(file_name)) {
    *error = "the file name \"" + file_name + "\" must be 1 to 8 letters, digits or _";
    return false;
  }
  xbase::FolderLock lock;
  if (!xbase::file_exists(path(kCatalogueTable), fs_)) {
    *error = dir_ + " has no catalogue " + kCatalogueTable;
    return false;
  }
  if (!lock_folder(&lock, error)) return false;
  const HeldLock held(this);
  std::vector<CatalogueEntry> entries;
  if (!read_catalogue(&entries, error)) return false;
  std::vector<int32_t> records;
  CatalogueEntry record;
  for (const CatalogueEntry& e : entries)
    if (same_file_name(e.file_name, file_name)) {
      if (records.empty()) record = e;
      records.push_back(e.record);
    }
  if (records.empty()) {
    *error = "the catalogue of " + dir_ + " holds no quiz " + upper_file_name(file_name);
    return false;
  }
  if (!unlist(records, error)) return false;
  // Unlisted now: its files go into the trash, each under the name it has.
  std::string name;
  if (!put_in_trash(record, true, &name, error)) {
    *error = "the quiz is out of the catalogue, but " + *error;
    return false;
  }
  if (trashed != nullptr) *trashed = name;
  return true;
}

}  // namespace quizrules
