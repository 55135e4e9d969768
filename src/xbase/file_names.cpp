/*
 * Finds files whose names may be spelled in another case on disk, and chooses the name a file is
 * written under. A lookup tries the path as given, then its last component in upper case, and
 * reads the whole folder only when both fail. Folders themselves must be spelled as they are on
 * disk.
 */
#include "xbase/file_names.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "xbase/file_system.h"
#include "xbase/table_kit.h"

namespace xbase {

namespace {

bool is_regular_file(FileSystem& fs, const std::string& path) {
  FileStatus st;
  return !path.empty() && fs.status(path, &st) && st.regular;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The folder keeps its slash, so folder + name gives the path back: "data/a.dbf" becomes "data/"
// and "a.dbf".
void split_path(const std::string& path, std::string* folder, std::string* name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder->clear();
    *name = path;
  } else {
    *folder = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

bool equal_no_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string with_default_extension(const std::string& path, const char* extension) {
  std::string folder, name;
  split_path(path, &folder, &name);
  // Only the last component is searched for a dot: "v1.2/stock" still gets the extension, while
  // "stock." stays as it is.
  if (name.find('.') != std::string::npos) return path;
  return path + extension;
}

std::string upper_case_last_component(const std::string& path) {
  std::string folder, name;
  split_path(path, &folder, &name);
  return folder + upper(name);
}

std::string resolve_file_name(const std::string& path, FileSystem& fs) {
  if (is_regular_file(fs, path)) return path;
  std::string upper_path = upper_case_last_component(path);
  if (is_regular_file(fs, upper_path)) return upper_path;
  std::string folder, name;
  split_path(path, &folder, &name);
  if (name.empty()) return std::string();
  std::vector<std::string> names;
  if (!fs.folder_names(folder, &names)) return std::string();
  std::vector<std::string> matches;
  for (const std::string& candidate : names) {
    if (equal_no_case(candidate, name) && is_regular_file(fs, folder + candidate)) matches.push_back(candidate);
  }
  if (matches.empty()) return std::string();
  // Several spellings of one name: take the same one every time.
  std::sort(matches.begin(), matches.end());
  return folder + matches.front();
}

bool file_exists(const std::string& path, FileSystem& fs) { return !resolve_file_name(path, fs).empty(); }

bool index_exists(const std::string& path, FileSystem& fs) {
  const std::string found = resolve_file_name(with_default_extension(path, ".NTX"), fs);
  FileStatus st;
  // A file of zero bytes counts as no index, so one that index_discard has emptied is reported as
  // absent.
  return !found.empty() && fs.status(found, &st) && st.size > 0;
}

std::string name_for_writing(const std::string& path, FileSystem& fs) {
  std::string existing = resolve_file_name(path, fs);
  // An existing file keeps its own spelling, so that writing "stock.ntx" does not make a second
  // file beside "Stock.ntx".
  return existing.empty() ? upper_case_last_component(path) : existing;
}

std::string real_path_of(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  // A path that cannot be resolved, such as one to a missing file, comes back unchanged.
  if (real == nullptr) return path;
  std::string out(real);
  ::free(real);
  return out;
}

}  // namespace xbase
