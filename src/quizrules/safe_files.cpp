/*
 * Finds, replaces, syncs and copies files through an xbase::FileSystem. The removal helpers match
 * names without regard to case by listing the folder with spellings_of. For a replacement the
 * caller writes under the name from temporary_name, syncs, and then calls move_into_place, which
 * renames first and clears other spellings after. No state is kept between calls.
 */
#include "quizrules/safe_files.h"

#include "xbase/file_names.h"

namespace quizrules {
using xbase::equal_no_case;
using xbase::split_path;

std::string folder_prefix(const std::string& dir) {
  if (dir.empty() || dir.back() == '/') return dir;
  return dir + "/";
}

std::string temporary_name(const std::string& final_path) {
  std::string folder, name;
  split_path(final_path, &folder, &name);
  // The last dot splits the name: "data/GW.DBF" gives "data/GW-NEW.DBF", and a name without a dot
  // gets the suffix at its end.
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return folder + name + "-NEW";
  return folder + name.substr(0, dot) + "-NEW" + name.substr(dot);
}

std::vector<std::string> spellings_of(xbase::FileSystem& fs, const std::string& path) {
  std::string folder, name;
  split_path(path, &folder, &name);
  std::vector<std::string> found, names;
  if (!fs.folder_names(folder.empty() ? "." : folder, &names)) return found;
  for (const std::string& candidate : names) {
    xbase::FileStatus status;
    // A folder whose name matches is passed over, so the removals built on this list touch regular
    // files alone.
    if (equal_no_case(candidate, name) && fs.status(folder + candidate, &status) && status.regular)
      found.push_back(folder + candidate);
  }
  return found;
}

bool remove_spellings(xbase::FileSystem& fs, const std::string& path, bool keep_exact) {
  bool ok = true;
  for (const std::string& spelling : spellings_of(fs, path)) {
    if (keep_exact && spelling == path) continue;
    // The removal stands before `&& ok` so that one failure does not keep the remaining spellings
    // from being tried.
    ok = fs.remove(spelling) && ok;
  }
  return ok;
}

bool sync_file(xbase::FileSystem& fs, const std::string& path) {
  std::unique_ptr<xbase::File> file = xbase::open_fresh(fs, path, true);
  return file != nullptr && file->sync();
}

bool sync_files(xbase::FileSystem& fs, const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    if (!sync_file(fs, path)) return false;
  return true;
}

bool move_into_place(xbase::FileSystem& fs, const std::string& from, const std::string& to) {
  // If the rename fails, the old spellings are still there and the old data stays readable.
  if (!xbase::rename_durably(fs, from, to)) return false;
  return remove_spellings(fs, to, true);
}

bool write_file(xbase::FileSystem& fs, const std::string& path, const std::string& bytes) {
  std::unique_ptr<xbase::File> file = xbase::create_fresh(fs, path, 0666);
  if (file == nullptr) return false;
  if (!bytes.empty() && !file->write_at(0, bytes.data(), bytes.size())) return false;
  return file->sync();
}

bool read_file(xbase::FileSystem& fs, const std::string& path, std::string* bytes) {
  std::unique_ptr<xbase::File> file = xbase::open_fresh(fs, path, false);
  uint64_t size = 0;
  if (file == nullptr || !file->size(&size)) return false;
  bytes->assign(static_cast<size_t>(size), '\0');
  // An empty file is a success and needs no read.
  return size == 0 || file->read_at(0, bytes->data(), bytes->size());
}

bool copy_file(xbase::FileSystem& fs, const std::string& from, const std::string& to) {
  std::string bytes;
  return read_file(fs, from, &bytes) && write_file(fs, to, bytes);
}

void remove_quietly(xbase::FileSystem& fs, const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    for (const std::string& spelling : spellings_of(fs, path)) fs.remove(spelling);
}

}  // namespace quizrules
