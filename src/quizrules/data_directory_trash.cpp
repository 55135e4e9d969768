// The trash of a data directory: removed quizzes and replaced versions,
// each in a folder of its own under removed/ with its catalogue record.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>

#include "xbase/file_names.h"
#include "xbase/folder_lock.h"
#include "quizrules/data_directory.h"
#include "quizrules/quiz_limits.h"
#include "quizrules/quiz_rules.h"
#include "quizrules/safe_files.h"

namespace quizrules {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYYMMDD-HHMMSS" of now, in UTC.
std::string time_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char out[32];
  std::strftime(out, sizeof out, "%Y%m%d-%H%M%S", &utc);
  return out;
}

// The part of an entry's name after its file name: the time and a count.
std::string_view stamp_of(std::string_view name) { return name.substr(name.find('-') + 1); }

std::string when_of(std::string_view name) {
  const std::string_view s = stamp_of(name);
  return std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4, 2)) + "-" + std::string(s.substr(6, 2)) + " " +
         std::string(s.substr(9, 2)) + ":" + std::string(s.substr(11, 2)) + ":" + std::string(s.substr(13, 2)) +
         " UTC";
}

// Newest first: by the time, then by the count after it.
bool newer(const TrashEntry& a, const TrashEntry& b) {
  const std::string_view sa = stamp_of(a.name), sb = stamp_of(b.name);
  if (sa.substr(0, 15) != sb.substr(0, 15)) return sa.substr(0, 15) > sb.substr(0, 15);
  auto count = [](std::string_view s) { return s.size() > 16 ? std::stoi(std::string(s.substr(16))) : 1; };
  if (count(sa) != count(sb)) return count(sa) > count(sb);
  return a.name < b.name;
}

bool is_folder(xbase::FileSystem& fs, const std::string& path) {
  xbase::FileStatus st;
  return fs.status(path, &st) && !st.regular;
}

// The last component of a path: messages never show the server's folders.
std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> quiz_files(const std::string& file_name) {
  const QuizFileNames n(file_name);
  return {n.data_table, n.data_index, n.clue_table, n.clue_index, n.intro};
}

}  // namespace

bool is_trash_name(std::string_view name) {
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || !is_valid_file_name(std::string(name.substr(0, dash)))) return false;
  const std::string_view s = name.substr(dash + 1);
  if (s.size() < 15 || !all_digits(s.substr(0, 8)) || s[8] != '-' || !all_digits(s.substr(9, 6))) return false;
  if (s.size() == 15) return true;
  return s[15] == '-' && s.size() <= 20 && all_digits(s.substr(16));
}

// A new folder of the trash holding the one-record catalogue of `record`.
bool DataDirectory::make_trash_entry(const CatalogueEntry& record, std::string* name, std::string* error) {
  const std::string trash = path(kRemovedFolder);
  if (!is_folder(fs_, trash) && !fs_.make_folder(trash, 0755) && errno != EEXIST) {
    *error = "the folder of removed quizzes cannot be made: " + std::string(std::strerror(errno));
    return false;
  }
  const std::string base = upper_file_name(record.file_name) + "-" + time_stamp();
  // mkdir makes a name that no one else has, even another program's at the same second.
  for (int n = 1;; ++n) {
    *name = n == 1 ? base : base + "-" + std::to_string(n);
    if (fs_.make_folder(trash + "/" + *name, 0755)) break;
    if (errno != EEXIST || n >= 9999) {
      *error = "a folder for the removed quiz cannot be made in " + std::string(kRemovedFolder) + ": " +
               std::strerror(errno);
      return false;
    }
  }
  const std::string folder = trash + "/" + *name + "/";
  const std::string table = folder + kCatalogueTable, index = folder + kCatalogueIndex;
  kit_.table_create(table, kCatalogueFields);
  if (!reporter_.failed()) {
    kit_.table_blank_record();
    kit_.table_put_text(kit_.table_field("TITLE"), record.title);
    kit_.table_put_text(kit_.table_field("FILENAME"), upper_file_name(record.file_name));
    kit_.table_put_number(kit_.table_field("NEXT_ITEM"), record.next_item);
    kit_.table_put_number(kit_.table_field("HIGHSCORE"), record.high_score);
    kit_.table_append();
  }
  if (!reporter_.failed()) kit_.index_create(index, kCatalogueKey);
  kit_.table_close_all();
  if (kit_failed("the catalogue record of the removed quiz cannot be written", error)) return false;
  if (!sync_files(fs_, {table, index}) || !fs_.sync_folder(folder) || !fs_.sync_folder(trash)) {
    *error = "the catalogue record of the removed quiz cannot be written: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

// An entry of a failed change taken away again, and the trash folder with
// it when that left it empty.
void DataDirectory::discard_trash_entry(const std::string& name) {
  const std::string trash = path(kRemovedFolder);
  if (!name.empty() && is_trash_name(name)) {
    const std::string folder = trash + "/" + name;
    std::vector<std::string> names;
    if (fs_.folder_names(folder, &names)) {
      for (std::string& n : names) n = folder + "/" + n;
      remove_quietly(fs_, names);
    }
    // The file system seam has no folder removal; an empty folder is all
    // this takes away.
    ::rmdir(folder.c_str());
  }
  ::rmdir(trash.c_str());
}

// The quiz's files into a new trash entry: moved (a removal) or copied (the
// version a publish replaces), each under the name it has.
bool DataDirectory::put_in_trash(const CatalogueEntry& record, bool move, std::string* name, std::string* error) {
  if (!make_trash_entry(record, name, error)) return false;
  const std::string folder = path(kRemovedFolder) + "/" + *name + "/";
  for (const std::string& file : quiz_files(record.file_name)) {
    for (const std::string& spelling : spellings_of(fs_, path(file))) {
      const std::string to = folder + spelling.substr(prefix_.size());
      const bool ok = move ? xbase::rename_durably(fs_, spelling, to) : copy_file(fs_, spelling, to) && sync_file(fs_, to);
      if (!ok) {
        *error = base_of(spelling) + " cannot be " + (move ? "moved" : "copied") + " into " +
                 kRemovedFolder + ": " + std::strerror(errno);
        return false;
      }
    }
  }
  return true;
}

bool DataDirectory::list_trash(std::vector<TrashEntry>* entries, std::string* error) {
  entries->clear();
  const std::string trash = path(kRemovedFolder);
  if (!is_folder(fs_, trash)) return true;
  xbase::FolderLock lock;
  if (!lock_for_reading(&lock, error)) return false;
  std::vector<std::string> all;
  if (!fs_.folder_names(trash, &all)) {
    *error = "the folder of removed quizzes cannot be read: " + std::string(std::strerror(errno));
    return false;
  }
  std::vector<std::string> names;
  for (const std::string& n : all)
    if (is_trash_name(n) && is_folder(fs_, trash + "/" + n)) names.push_back(n);
  for (const std::string& name : names) {
    std::ostringstream quiet;
    DataDirectory entry_dir(trash + "/" + name, fs_, quiet, true);
    // An entry of the trash is read under the folder's own lock.
    const HeldLock entry_held(&entry_dir);
    std::vector<CatalogueEntry> records;
    std::string ignored;
    if (!entry_dir.read_catalogue(&records, &ignored) || records.empty()) continue;
    TrashEntry entry;
    entry.name = name;
    entry.record = records.front();
    entry.when = when_of(name);
    entry.items = entry_dir.live_item_count(entry.record.file_name);
    entries->push_back(std::move(entry));
  }
  std::sort(entries->begin(), entries->end(), newer);
  return true;
}

bool DataDirectory::restore(const std::string& name, CatalogueEntry* restored, std::string* trashed,
                            std::string* error) {
  trashed->clear();
  if (!is_trash_name(name)) {
    *error = "\"" + name + "\" is not the name of a removed quiz";
    return false;
  }
  if (!xbase::file_exists(path(kCatalogueTable), fs_)) {
    *error = dir_ + " has no catalogue " + kCatalogueTable;
    return false;
  }
  xbase::FolderLock lock;
  if (!lock_folder(&lock, error)) return false;
  const HeldLock held(this);
  const std::string folder = path(kRemovedFolder) + "/" + name;
  std::vector<CatalogueEntry> records;
  {
    std::ostringstream quiet;
    DataDirectory entry_dir(folder, fs_, quiet, true);
    const HeldLock entry_held(&entry_dir);
    std::string ignored;
    if (!is_folder(fs_, folder) || !entry_dir.read_catalogue(&records, &ignored) || records.empty() ||
        !is_valid_file_name(records.front().file_name)) {
      *error = "the removed quizzes hold no " + name;
      return false;
    }
  }
  CatalogueEntry record = records.front();
  const std::string entry_prefix = folder + "/";
  const QuizFileNames names(record.file_name);
  for (const std::string& needed : {names.data_table, names.clue_table})
    if (xbase::resolve_file_name(entry_prefix + needed, fs_).empty()) {
      *error = "the removed quiz " + name + " lacks " + needed;
      return false;
    }

  // A quiz of the same file name makes room: it goes into the trash.
  std::vector<CatalogueEntry> entries;
  if (!read_catalogue(&entries, error)) return false;
  std::vector<int32_t> same;
  CatalogueEntry current;
  for (const CatalogueEntry& e : entries)
    if (upper_file_name(e.file_name) == upper_file_name(record.file_name)) {
      if (same.empty()) current = e;
      same.push_back(e.record);
    }
  if (same.empty() && entries.size() >= static_cast<size_t>(kMaxQuizzes)) {
    *error = "the catalogue already holds " + std::to_string(entries.size()) + " quizzes; the game shows " +
             std::to_string(kMaxQuizzes) + " at most";
    return false;
  }
  if (!same.empty()) {
    if (!unlist(same, error)) return false;
    if (!put_in_trash(current, true, trashed, error)) {
      *error = "the quiz in the catalogue is out of it, but " + *error;
      return false;
    }
  }
  // The files back, then the record: the files are unused until it names them.
  for (const std::string& file : quiz_files(record.file_name)) {
    for (const std::string& spelling : spellings_of(fs_, entry_prefix + file)) {
      const std::string to = path(spelling.substr(entry_prefix.size()));
      if (!move_into_place(fs_, spelling, to)) {
        *error = base_of(to) + " cannot be put back: " + std::strerror(errno);
        return false;
      }
    }
  }
  record.file_name = upper_file_name(record.file_name);
  const std::string catalogue = xbase::resolve_file_name(path(kCatalogueTable), fs_);
  std::vector<std::string> temps;
  bool ok = write_catalogue(record, catalogue, false, &temps, error);
  if (ok && !sync_files(fs_, temps)) {
    *error = "cannot write the new files in " + dir_ + ": " + std::strerror(errno);
    ok = false;
  }
  if (ok) ok = commit_catalogue(error);
  if (!ok) {
    remove_quietly(fs_, temps);
    return false;
  }
  // The entry is empty but for its record now.
  remove_spellings(fs_, entry_prefix + kCatalogueTable, false);
  remove_spellings(fs_, entry_prefix + kCatalogueIndex, false);
  ::rmdir(folder.c_str());  // the seam has no folder removal; the folder is empty
  *restored = record;
  return true;
}

}  // namespace quizrules
