/*
 * Builds a data folder from the quizzes and the guide bundled in the program. make_sample_folder
 * checks the target, then has fill_folder parse the quizzes, add them through a DataDirectory and
 * write the guide. An existing folder is filled directly; a new one is filled under a hidden name
 * beside the target and renamed once complete. The MadeQuiz list gathered on the way is printed
 * after all steps have succeeded.
 */
#include "quizrules/sample_folder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "quizrules/bundled_samples.h"
#include "quizrules/cp437_text.h"
#include "quizrules/data_directory.h"
#include "quizrules/safe_files.h"
#include "quizrules/text_source.h"

namespace quizrules {
namespace {

struct MadeQuiz {
  std::string title;  // UTF-8
  std::string file_name;
  size_t items = 0;
};

// The folder's name without the slashes a shell's completion leaves on it.
std::string without_trailing_slashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // A lone "/" is kept, while "quiz//" comes back as "quiz".
  return dir;
}

// A hidden folder beside `dir`, with the mode a plain mkdir would give it.
bool make_work_folder(const std::string& dir, std::string* work, std::string* error) {
  const std::filesystem::path target(dir);
  // The work folder shares the target's parent so that the final rename stays within one file
  // system. For "a/quiz" the pattern is "a/.quiz.new-XXXXXX"; a bare name uses the current
  // directory.
  std::filesystem::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  std::string pattern = (parent / ("." + target.filename().string() + ".new-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot make the folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  // mkdtemp makes the folder with mode 0700. The umask can be read only by setting it, so it is
  // set to 0 and put back at once; a mask of 022 then gives mode 0755.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(pattern.c_str(), 0777 & ~mask);
  *work = pattern;
  return true;
}

// Stops at the first failure and leaves what it has written; the caller decides whether the folder
// may be removed.
bool fill_folder(const std::string& dir, xbase::FileSystem& fs, std::ostream& err, std::vector<MadeQuiz>* made,
                 std::string* error) {
  DataDirectory data(dir, fs, err, false);
  if (!data.create(error)) return false;
  for (const BundledFile& source : bundled_quizzes()) {
    Quiz quiz;
    std::vector<SourceError> errors;
    if (!read_text_source(source.bytes, std::string(source.name), &quiz, &errors)) {
      *error = "the bundled sample " + describe(errors.front());
      return false;
    }
    AddResult result;
    if (!data.add(quiz, &result, error)) return false;
    made->push_back({to_utf8(quiz.title), upper_file_name(quiz.file_name), quiz.items.size()});
  }
  const BundledFile guide = bundled_guide();
  const std::string guide_path = data.path(guide.name);
  if (!write_file(fs, guide_path, std::string(guide.bytes)) || !sync_file(fs, guide_path)) {
    *error = "cannot write " + guide_path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Errors are dropped because the caller is already reporting the failure that led here.
void remove_folder(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace

bool make_sample_folder(const std::string& given, xbase::FileSystem& fs, std::ostream& out, std::ostream& err,
                        std::string* error) {
  const std::string dir = without_trailing_slashes(given);
  if (dir.empty()) {
    *error = "the folder has no name";
    return false;
  }
  struct stat st;
  const bool exists = ::stat(dir.c_str(), &st) == 0;
  if (exists && !S_ISDIR(st.st_mode)) {
    *error = dir + " is not a folder";
    return false;
  }
  if (exists && xbase::file_exists(folder_prefix(dir) + kCatalogueTable, fs)) {
    *error = dir + " already holds a catalogue (" + kCatalogueTable +
             "); the samples go into a new folder, or into one without a catalogue";
    return false;
  }

  std::vector<MadeQuiz> made;
  if (exists) {
    // No clean-up follows a failure here, since the folder was there before and may hold the
    // user's own files.
    if (!fill_folder(dir, fs, err, &made, error)) return false;
  } else {
    std::string work;
    if (!make_work_folder(dir, &work, error)) return false;
    if (!fill_folder(work, fs, err, &made, error)) {
      *error += "; " + dir + " was not made";
      remove_folder(work);
      return false;
    }
    // Over an empty folder made meanwhile the rename still succeeds; over
    // one that has files it fails, and those files are left alone.
    if (!xbase::rename_durably(fs, work, dir)) {
      *error = "cannot put the folder " + dir + " in place: " + std::strerror(errno);
      remove_folder(work);
      return false;
    }
  }

  out << "made " << dir << ": " << made.size() << " sample quizzes and the player's guide " << bundled_guide().name
      << "\n";
  for (const MadeQuiz& q : made) out << "  " << q.title << " (" << q.file_name << ", " << q.items << " items)\n";
  out << "play them with: gridwit " << dir << "\n";
  return true;
}

}  // namespace quizrules
