// Backups of a data folder: every file of it (the catalogue with its high
// scores and places, the quizzes, the results, the removed quizzes) in one
// tar file, taken under the folder's shared lock so that games may go on
// playing; and the way back, under the exclusive lock.
#pragma once

#include <cstddef>
#include <string>

namespace quizrules {

struct BackupCount {
  size_t files = 0;
  unsigned long long bytes = 0;
};

// Writes the tar of `dir` to `file` (gzip-compressed when its name ends in
// .gz or .tgz): the file appears whole or not at all. The lock files are
// left out. False with `error` set.
bool write_backup(const std::string& dir, const std::string& file, BackupCount* count, std::string* error);

// Puts the folder of the backup `file` in `dir`: a new folder, an empty one,
// or, with `replace`, one whose every file then gives way to the backup's.
// The backup is unpacked beside the files first and checked (only files
// and folders, no name leaving the folder, a catalogue there); then, under
// the exclusive lock, the folder's files are replaced. Run by root, the
// files take the folder's owner. False with `error` set; a refused or failed
// restore leaves the folder as it was.
bool restore_backup(const std::string& file, const std::string& dir, bool replace, BackupCount* count,
                    std::string* error);

// True when `dir` holds nothing but the lock files (or does not exist).
bool folder_is_empty(const std::string& dir);

}  // namespace quizrules
