// Crash-safe replacement of data files: each new file is written beside its
// final name, synced, and renamed over it, so a reader sees the old file or
// the new one, never half of one.
#pragma once

#include <string>
#include <vector>

#include "xbase/file_system.h"

namespace quizrules {

// The folder with a trailing '/' ("" stays "": the current directory).
std::string folder_prefix(const std::string& dir);

// Where the new form of `final_path` is written first: NAME-NEW.EXT. A '-'
// never occurs in a quiz file name, so it cannot clash with a data file.
std::string temporary_name(const std::string& final_path);

// Every file of the folder whose name equals the last component of `path`
// without regard to case (DOS disks), the exact spelling included.
std::vector<std::string> spellings_of(xbase::FileSystem& fs, const std::string& path);

// Removes every spelling of `path` except, when keep_exact is set, the path
// itself. False when a removal failed.
bool remove_spellings(xbase::FileSystem& fs, const std::string& path, bool keep_exact);

bool sync_file(xbase::FileSystem& fs, const std::string& path);

// Syncs every file named; false at the first that fails.
bool sync_files(xbase::FileSystem& fs, const std::vector<std::string>& paths);

// Renames `from` to `to` and removes other spellings of `to`. The caller
// synced `from` before, so that the renames are the only steps left.
bool move_into_place(xbase::FileSystem& fs, const std::string& from, const std::string& to);

bool write_file(xbase::FileSystem& fs, const std::string& path, const std::string& bytes);
bool read_file(xbase::FileSystem& fs, const std::string& path, std::string* bytes);
bool copy_file(xbase::FileSystem& fs, const std::string& from, const std::string& to);

// Removes the files named, ignoring the ones that are not there.
void remove_quietly(xbase::FileSystem& fs, const std::vector<std::string>& paths);

}  // namespace quizrules
