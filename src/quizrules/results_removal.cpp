/*
 * Takes records out of the results tables by copying the ones that stay into a new table, and
 * holds the helpers for the day limit and the switch file. remove_results keeps the folder locked
 * throughout and treats the results table first, because that pass collects the game and player
 * numbers by which the blocks table is then cut down. rewrite_table does the work for either
 * table: copy, sync, rename, then build the indexes again. A failure at the blocks table does not
 * undo what was done to the results table.
 */
#include "quizrules/results_removal.h"

#include <ctime>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "xbase/dbf_table.h"
#include "xbase/folder_lock.h"
#include "xbase/table_kit.h"
#include "quizrules/results_summary.h"
#include "quizrules/results_tables.h"
#include "quizrules/safe_files.h"
#include "quizrules/tool_reporter.h"

namespace quizrules {

namespace {

using GamePlayer = std::pair<int32_t, int>;

// The fields of a table read as text from its raw record.
struct RawFields {
  // Held by reference, so a RawFields must not be used once rewrite_table has closed the old
  // table.
  const xbase::DbfTable& dbf;
  std::string text(const std::string& record, const char* name) const {
    const int i = dbf.field_index(name);
    if (i < 0) return "";
    const xbase::DbfField& f = dbf.fields()[static_cast<size_t>(i)];
    // Offsets count from the start of the raw record, whose first byte is the deletion mark.
    return xbase::strip_trailing_blanks(record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width)));
  }
  int32_t number(const std::string& record, const char* name) const {
    const std::string t = text(record, name);
    try {
      // std::stoi skips the leading blanks of a right-aligned number, so "      42" gives 42. A
      // field without digits gives 0, and so does one too large for an int, through the catch.
      return t.find_first_of("0123456789") == std::string::npos ? 0 : std::stoi(t);
    } catch (...) {
      return 0;
    }
  }
};

// Writes the kept records of the table at `path` beside it, then renames
// the new table over it and builds its indexes again; `keep` decides on
// each live record.
template <typename Keep>
bool rewrite_table(xbase::FileSystem& fs, const std::string& path, const ResultsIndex* indexes, size_t index_count,
                   const std::string& folder, Keep keep, int* removed, std::string* error) {
  const std::string found = xbase::resolve_file_name(path, fs);
  // Without a table there is nothing to remove, so this is a success and *removed stays as it is.
  if (found.empty()) return true;
  std::unique_ptr<xbase::DbfTable> old;
  xbase::Status s = xbase::DbfTable::open(fs, found, false, &old);
  if (!s.is_ok()) {
    *error = "cannot read " + found;
    return false;
  }
  std::vector<xbase::FieldSpec> specs;
  // The layout comes from the old table itself and not from the list of expected fields, so its
  // raw records fit the new table byte for byte.
  for (const xbase::DbfField& f : old->fields()) specs.push_back({f.name, f.type, f.width, f.decimals});
  const std::string temp = temporary_name(found);
  std::unique_ptr<xbase::DbfTable> fresh;
  xbase::DbfDate today;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  today = xbase::DbfDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  unsigned mode = 0644;
  // Lets the new file take over the old one's permissions; 0644 is only the starting value.
  fs.mode_of(found, &mode);
  if (!xbase::DbfTable::create(fs, temp, mode, specs, today, &fresh).is_ok()) {
    *error = "cannot write " + temp;
    return false;
  }
  const RawFields fields{*old};
  int gone = 0;
  for (int32_t r = 1; r <= old->record_count(); ++r) {
    std::string record;
    if (!old->read_record(r, &record).is_ok()) {
      *error = "cannot read record " + std::to_string(r) + " of " + found;
      remove_quietly(fs, {temp});
      return false;
    }
    // Records already marked deleted are left out of the copy but not counted, so they alone do
    // not cause a replacement.
    if (record[0] == '*') continue;
    if (!keep(fields, record)) {
      ++gone;
      continue;
    }
    int32_t number = 0;
    if (!fresh->append_record(record, &number).is_ok()) {
      *error = "cannot write " + temp;
      remove_quietly(fs, {temp});
      return false;
    }
  }
  // Nothing was taken away, so the copy is dropped and the old table and its indexes stay
  // untouched. The copy is closed before its file is removed.
  if (gone == 0) {
    fresh.reset();
    remove_quietly(fs, {temp});
    return true;
  }
  const bool flushed = fresh->flush().is_ok();
  fresh.reset();
  old.reset();
  // The checks run in this order so that the new table gets the real name only after its content
  // has been flushed and synced. Until the rename the old table is still whole under its name.
  if (!flushed || !sync_file(fs, temp) || !move_into_place(fs, temp, found)) {
    *error = "cannot replace " + found;
    remove_quietly(fs, {temp});
    return false;
  }
  *removed += gone;
  // Index failures are gathered as text for *error. By this point the new table is already in
  // place and *removed has been raised, even if false is returned below.
  std::ostringstream told;
  ToolReporter reporter(told);
  xbase::KitOptions options;
  options.file_system = &fs;
  xbase::TableKit kit(reporter, options);
  if (kit.table_open(found) > 0)
    for (size_t i = 0; i < index_count; ++i) kit.index_create(folder + indexes[i].file_name, indexes[i].key);
  kit.table_close_all();
  if (reporter.failed()) {
    *error = told.str();
    return false;
  }
  return true;
}

}  // namespace

bool remove_results(const std::string& folder, xbase::FileSystem& fs, const ResultsRemoval& removal,
                    RemovalCount* count, std::string* error) {
  *count = RemovalCount{};
  xbase::FolderLock lock;
  if (!lock.acquire(folder)) {
    *error = "another program holds the data folder; try again";
    return false;
  }
  const std::string quiz = fold_case(removal.quiz), player = fold_case(removal.player);
  std::set<GamePlayer> gone;
  auto result_goes = [&](const RawFields& f, const std::string& record) {
    // A removal with no part given matches nothing. Otherwise a record starts as going, and each
    // given part that does not match saves it.
    bool goes = removal.all || !quiz.empty() || !player.empty() || !removal.before.empty();
    if (!removal.all) {
      if (!quiz.empty() && fold_case(f.text(record, "QUIZ")) != quiz) goes = false;
      if (!player.empty() && fold_case(f.text(record, "PLAYER")) != player) goes = false;
      // YYYYMMDD texts sort like the dates they stand for, so a plain text comparison is enough.
      // Records of the day `before` itself stay.
      if (!removal.before.empty() && !(f.text(record, "DATE") < removal.before)) goes = false;
    }
    // Noted for the blocks pass: block records carry no date, so only this pair tells whether they
    // belong to a removed result.
    if (goes) gone.insert({f.number(record, "GAME"), f.number(record, "PLAYERNO")});
    return !goes;
  };
  if (!rewrite_table(fs, folder + kResultsTableName, kResultsIndexes, std::size(kResultsIndexes), folder, result_goes,
                     &count->results, error))
    return false;
  auto block_stays = [&](const RawFields& f, const std::string& record) {
    // With `all`, blocks go even when no result record matches them.
    if (removal.all) return false;
    return gone.count({f.number(record, "GAME"), f.number(record, "PLAYERNO")}) == 0;
  };
  return rewrite_table(fs, folder + kBlocksTableName, kBlocksIndexes, std::size(kBlocksIndexes), folder, block_stays,
                       &count->blocks, error);
}

std::string first_day_kept(int days) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // With days = 1 nothing is subtracted and today is the first day kept. With days = 7 on the 3rd
  // of a month the day becomes -3, which mktime turns into the right day of the month before.
  local.tm_mday -= days - 1;
  local.tm_hour = 12;  // away from the changes of summer time
  std::mktime(&local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

bool set_results_off(const std::string& folder, xbase::FileSystem& fs, bool off) {
  const std::string found = xbase::resolve_file_name(folder + kResultsOffName, fs);
  // The file's presence is the whole signal, so an existing one is not written again and a new one
  // is empty.
  if (off) return !found.empty() || write_file(fs, folder + kResultsOffName, "");
  return found.empty() || fs.remove(found);
}

}  // namespace quizrules
