// The data directory: its names, its lock, a new catalogue. Its reads are
// in data_directory_read.cpp, its changes in data_directory_write.cpp and
// its trash in data_directory_trash.cpp.
#include "quizrules/data_directory.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "quizrules/safe_files.h"
#include "xbase/file_names.h"
#include "xbase/folder_lock.h"

namespace quizrules {
namespace {

// The options carry the address of fs and DataDirectory keeps a reference to it, so the caller's
// file system must outlive the directory object.
xbase::KitOptions kit_options(xbase::FileSystem& fs, bool read_only) {
  xbase::KitOptions options;
  options.file_system = &fs;
  options.read_only = read_only;
  return options;
}

}  // namespace

std::string upper_file_name(std::string_view file_name) {
  std::string out(file_name);
  // The cast to unsigned char is needed: std::toupper is undefined for negative values, which
  // bytes above 127 become where char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

QuizFileNames::QuizFileNames(std::string_view file_name) {
  const std::string f = upper_file_name(file_name);
  data_table = f + kDataTableSuffix;
  data_index = f + kSequenceIndexSuffix;
  clue_table = f + kClueTableSuffix;
  clue_index = f + kIdIndexSuffix;
  intro = f + kIntroSuffix;
}

// kit_ is built from reporter_, so reporter_ has to stay declared before kit_ in the class:
// members are initialised in declaration order, not in the order of this list.
DataDirectory::DataDirectory(const std::string& dir, xbase::FileSystem& fs, std::ostream& err, bool read_only)
    : dir_(dir), prefix_(folder_prefix(dir)), fs_(fs), reporter_(err), kit_(reporter_, kit_options(fs, read_only)) {}

// Every change of the folder is made under its lock, which the game takes
// too before it shuffles, builds an index or writes the catalogue back.
bool DataDirectory::lock_folder(xbase::FolderLock* lock, std::string* error) {
  // Callers keep the lock object in a local variable at function scope and never release it by
  // hand, so it spans their reading, writing and renaming.
  if (lock->acquire(prefix_)) return true;
  *error = dir_ + " is in use by a game that is changing it; try again later";
  return false;
}

// Reads take the folder's lock shared, so that no change is met half made;
// a directory that holds the lock to change the folder reads under it.
bool DataDirectory::lock_for_reading(xbase::FolderLock* lock, std::string* error) {
  if (lock_held_ || !xbase::file_exists(path(kCatalogueTable), fs_)) return true;
  if (lock->acquire_shared(prefix_)) return true;
  *error = dir_ + " is in use by a game that is changing it; try again later";
  return false;
}

// Turns failures gathered by the reporter into one message for the caller. *error stays untouched
// when there are none, and the reporter is not reset, so a failure is still visible to a later
// call.
bool DataDirectory::kit_failed(const std::string& what, std::string* error) const {
  if (!reporter_.failed()) return false;
  *error = what;
  return true;
}

bool DataDirectory::create(std::string* error) {
  xbase::FileStatus st;
  if (!fs_.status(dir_, &st)) {
    if (!fs_.make_folder(dir_, 0777)) {
      *error = "cannot make the folder " + dir_ + ": " + std::strerror(errno);
      return false;
    }
  } else if (!st.folder) {
    *error = dir_ + " is not a folder";
    return false;
  }
  xbase::FolderLock lock;
  if (!lock_folder(&lock, error)) return false;
  const HeldLock held(this);
  if (xbase::file_exists(path(kCatalogueTable), fs_)) {
    *error = dir_ + " already holds a catalogue (" + kCatalogueTable + ")";
    return false;
  }
  const std::string table = path(kCatalogueTable), index = path(kCatalogueIndex);
  const std::vector<std::string> temps = {temporary_name(table), temporary_name(index)};
  remove_quietly(fs_, temps);
  kit_.table_create(temps[0], kCatalogueFields);
  if (!reporter_.failed()) kit_.index_create(temps[1], kCatalogueKey);
  kit_.table_close_all();
  if (kit_failed("cannot write the catalogue in " + dir_, error)) {
    remove_quietly(fs_, temps);
    return false;
  }
  if (!sync_files(fs_, temps)) {
    *error = "cannot write the catalogue in " + dir_ + ": " + std::strerror(errno);
    remove_quietly(fs_, temps);
    return false;
  }
  remove_spellings(fs_, index, false);
  if (!move_into_place(fs_, temps[0], table) || !move_into_place(fs_, temps[1], index)) {
    *error = "cannot put the catalogue in place in " + dir_ + ": " + std::strerror(errno);
    remove_quietly(fs_, temps);
    return false;
  }
  return true;
}

}  // namespace quizrules
