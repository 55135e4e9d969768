/*
 * Packs a data folder into a tar file and puts one back, in both cases preparing the result under
 * a temporary name and renaming it into place last. write_backup lists the folder and adds each
 * entry under a shared lock, writing to a part file next to the target. restore_backup settles the
 * state of the folder, then restore_into unpacks into a stage folder inside it, checks the stage,
 * and swaps the contents by renames under the exclusive lock. Helpers return false and fill the
 * caller's error text; the callers clean up what was begun.
 */
#include "folder_backup.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "xbase/folder_lock.h"
#include "quizrules/safe_files.h"

namespace quizrules {

namespace fs = std::filesystem;

namespace {

// A backup waits longer for the lock than a game does: a writer holds it
// only for a moment, but many may come one after another.
constexpr int kBackupLockWaitMs = 30'000;
constexpr size_t kBlock = 64 * 1024;

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char can
// hold for bytes above 0x7F.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The lock files belong to the folder on this machine, not to its data.
bool is_lock_file(const std::string& name) {
  const std::string n = lower(name);
  return n == lower(xbase::kFolderLockFile) || n == lower(xbase::kFolderTurnstileFile);
}

// "data//" becomes "data", while "/" stays as it is. Paths are built below by adding "/" and a
// name, and the last part of the path names the top folder of the tar, so a trailing slash would
// get in the way.
std::string without_trailing_slashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Reads errno at the time of the call, so call it straight after the failed system call, before a
// close or unlink can change the value.
std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// A rename is a change to the folder, not to the file, so syncing the file alone does not make its
// new name last through a power loss. Both callers go on whatever this returns, as the work is
// already in place by then.
bool sync_folder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Looks only at the top level and ignores case, so "GW.DBF" and "gw.dbf" both count, but a folder
// of that name does not. A folder that cannot be opened yields no entries and gives false.
bool has_catalogue(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (lower(e.path().filename().string()) == "gw.dbf" && e.is_regular_file(ec)) return true;
  }
  return false;
}

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive*)>;

// The relative names of every file and folder under `dir`, folders first,
// the lock files and `skip` (the backup itself) left out.
bool list_folder(const std::string& dir, const fs::path& skip, std::vector<fs::path>* names, std::string* error) {
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path rel = it->path().lexically_relative(dir);
    // Only the lock files at the top are left out; a file of the same name in a subfolder is data
    // and is kept.
    if (it.depth() == 0 && is_lock_file(rel.string())) continue;
    // The backup may not exist yet, and comparing with a missing file can set an error. A separate
    // code keeps that from ending the loop, which stops on ec.
    std::error_code same_ec;
    if (!skip.empty() && fs::equivalent(it->path(), skip, same_ec)) continue;
    // The status is that of the entry itself, so a symbolic link counts as neither file nor folder
    // and is left out.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_regular_file(st) || fs::is_directory(st)) names->push_back(rel);
  }
  if (ec) {
    *error = "cannot read the folder " + dir + ": " + ec.message();
    return false;
  }
  // Sorting puts a folder before what it holds, "sub" before "sub/a", so that unpacking meets the
  // folder first.
  std::sort(names->begin(), names->end());
  return true;
}

// Adds one entry, file or folder. A folder is opened the same way but gets size 0, so the copy
// loop does not run and it is not counted.
bool add_file(struct archive* a, const std::string& top, const std::string& dir, const fs::path& rel,
              BackupCount* count, std::string* error) {
  const std::string path = dir + "/" + rel.string();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = system_error("cannot read " + path);
    return false;
  }
  struct stat st {};
  ::fstat(fd, &st);
  std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
  archive_entry_set_pathname(entry.get(), (top + "/" + rel.string()).c_str());
  archive_entry_set_mode(entry.get(), st.st_mode);
  archive_entry_set_mtime(entry.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  const bool regular = S_ISREG(st.st_mode);
  // The tar header carries the size ahead of the data, so exactly this many bytes must follow. The
  // loop below stops there even if the file has grown, and a file that ends early fails the
  // backup.
  archive_entry_set_size(entry.get(), regular ? st.st_size : 0);
  bool ok = archive_write_header(a, entry.get()) == ARCHIVE_OK;
  off_t left = regular ? st.st_size : 0;
  std::vector<char> block(kBlock);
  while (ok && left > 0) {
    // With full reads, a file of 150,000 bytes goes in three steps: 65,536, 65,536 and the
    // remaining 18,928.
    const ssize_t n = ::read(fd, block.data(), std::min<size_t>(block.size(), static_cast<size_t>(left)));
    if (n <= 0) {
      *error = path + " became shorter while it was read";
      ::close(fd);
      return false;
    }
    ok = archive_write_data(a, block.data(), static_cast<size_t>(n)) == n;
    left -= n;
  }
  ::close(fd);
  if (!ok) {
    *error = std::string("cannot write the backup: ") + archive_error_string(a);
    return false;
  }
  if (regular) {
    ++count->files;
    count->bytes += static_cast<unsigned long long>(st.st_size);
  }
  return true;
}

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A name of the backup as it is to be put in the folder: the first part
// (the folder's own name) taken off; empty when it would leave the folder.
std::string inner_name(const char* pathname) {
  // "quizzes/sub/a.dbf" gives "sub/a.dbf", and "quizzes/" gives an empty name. Absolute names and
  // names with a ".." part are turned down before normalising, which would otherwise fold "x/../y"
  // into "y" and hide the "..".
  if (pathname == nullptr) return {};
  const fs::path raw(pathname);
  if (raw.is_absolute()) return {};
  for (const fs::path& part : raw) {
    if (part == "..") return {};
  }
  const fs::path p = raw.lexically_normal();
  auto it = p.begin();
  if (it == p.end()) return {};
  fs::path rest;
  for (++it; it != p.end(); ++it) {
    if (it->empty() || *it == ".") continue;
    rest /= *it;
  }
  return rest.string();
}

// Unpacks the backup into `stage`; false with `error` set.
bool unpack(const std::string& file, const std::string& stage, uid_t owner, gid_t group, bool chown_files,
            BackupCount* count, std::string* error) {
  ArchivePtr a(archive_read_new(), archive_read_free);
  archive_read_support_format_tar(a.get());
  archive_read_support_filter_gzip(a.get());
  if (archive_read_open_filename(a.get(), file.c_str(), kBlock) != ARCHIVE_OK) {
    *error = "cannot read the backup " + file + ": " + archive_error_string(a.get());
    return false;
  }
  std::vector<char> block(kBlock);
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // The top folder's name is dropped whatever it is, so a backup can go into a folder with
    // another name.
    if (r != ARCHIVE_OK) {
      *error = file + " is not a backup: " + archive_error_string(a.get());
      return false;
    }
    const char* raw = archive_entry_pathname(entry);
    const std::string name = inner_name(raw);
    const auto type = archive_entry_filetype(entry);
    if (name.empty() && type == AE_IFDIR) continue;  // the folder itself
    if (name.empty()) {
      *error = std::string(file) + " holds a name outside its folder: " + (raw ? raw : "");
      return false;
    }
    // Links are refused along with devices: a later entry could otherwise be written through a
    // link to a place outside the stage.
    if (type != AE_IFREG && type != AE_IFDIR) {
      *error = file + " holds something that is neither a file nor a folder: " + name;
      return false;
    }
    const std::string path = stage + "/" + name;
    std::error_code ec;
    // A tar may name a file without naming its folder first, so the parents are made here. If that
    // fails, the step that follows fails too and reports it.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (type == AE_IFDIR) {
      fs::create_directories(path, ec);
      if (ec) {
        *error = "cannot make " + path + ": " + ec.message();
        return false;
      }
      if (chown_files && ::chown(path.c_str(), owner, group) != 0) {
        *error = system_error("cannot give " + path + " the folder's owner");
        return false;
      }
      continue;
    }
    if (fs::path(name).parent_path().empty() && is_lock_file(name)) continue;
    // O_EXCL makes a name that occurs twice in the backup an error instead of overwriting the
    // first copy. The mode comes from 0666 and the umask; the mode and time stored in the tar are
    // not applied.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      *error = system_error("cannot write " + path);
      return false;
    }
    bool ok = true;
    for (;;) {
      const la_ssize_t n = archive_read_data(a.get(), block.data(), block.size());
      if (n == 0) break;
      if (n < 0) {
        *error = file + " is damaged: " + archive_error_string(a.get());
        ok = false;
        break;
      }
      // A short write counts as a failure, so a file is never counted with part of its data
      // missing.
      if (::write(fd, block.data(), static_cast<size_t>(n)) != n) {
        *error = system_error("cannot write " + path);
        ok = false;
        break;
      }
      count->bytes += static_cast<unsigned long long>(n);
    }
    if (ok && chown_files && ::fchown(fd, owner, group) != 0) {
      *error = system_error("cannot give " + path + " the folder's owner");
      ok = false;
    }
    // The data must be on disk before restore_into renames the file into place, or a crash could
    // leave a new name with no contents.
    if (ok && ::fsync(fd) != 0) {
      *error = system_error("cannot write " + path);
      ok = false;
    }
    ::close(fd);
    if (!ok) return false;
    ++count->files;
  }
  return true;
}

void remove_tree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace

// A missing folder gives an iterator that is already at its end, hence true.
bool folder_is_empty(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (!is_lock_file(e.path().filename().string())) return false;
  }
  return true;
}

bool write_backup(const std::string& given_dir, const std::string& file, BackupCount* count, std::string* error) {
  *count = BackupCount{};
  const std::string dir = without_trailing_slashes(given_dir);
  if (!has_catalogue(dir)) {
    *error = dir + " holds no catalogue (GW.DBF): it is not a data folder";
    return false;
  }
  // Made absolute so that a bare name such as "b.tar" still has a parent folder, which is synced
  // at the end.
  const fs::path target = fs::absolute(file);
  std::string part = target.string() + ".part-XXXXXX";
  std::vector<char> name(part.begin(), part.end());
  name.push_back('\0');
  // The part file lies beside the target, so the final rename stays within one file system and
  // replaces an older backup in a single step. mkstemp writes the chosen letters into the buffer,
  // which is why the name is copied into a vector.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *error = system_error("cannot write " + file);
    return false;
  }
  part = name.data();
  ::fchmod(fd, 0600);  // the results name the players
  ArchivePtr a(archive_write_new(), archive_write_free);
  archive_write_set_format_pax_restricted(a.get());
  // The ending is compared with case: "b.tar.gz" and "b.tgz" are compressed, "b.tar" is not.
  if (ends_with(file, ".gz") || ends_with(file, ".tgz")) archive_write_add_filter_gzip(a.get());
  bool ok = archive_write_open_fd(a.get(), fd) == ARCHIVE_OK;
  if (!ok) *error = std::string("cannot write the backup: ") + archive_error_string(a.get());

  // "/srv/data" gives "data". For "." the normalised path ends in a slash and has no last part, so
  // the fallback name is used; inner_name takes off either one.
  std::string top = fs::absolute(dir).lexically_normal().filename().string();
  if (top.empty()) top = "quizzes";
  if (ok) {
    // Shared: games deal and write results between reads, not during one;
    // the tar is of one moment of the folder.
    xbase::FolderLock lock;
    if (!lock.acquire_shared(dir + "/", kBackupLockWaitMs)) {
      *error = "the folder " + dir + " stayed locked by another program";
      ok = false;
    }
    std::vector<fs::path> names;
    // The target is passed as the name to skip, so an older backup kept inside the data folder
    // does not go into the new one.
    ok = ok && list_folder(dir, target, &names, error);
    for (size_t i = 0; ok && i < names.size(); ++i) {
      // The file being written here has a name of its own kind.
      if (names[i].filename().string().find(".part-") != std::string::npos &&
          fs::path(part).filename() == names[i].filename())
        continue;
      ok = add_file(a.get(), top, dir, names[i], count, error);
    }
  }
  // Closing writes what is still buffered and the end of the archive, so an error may show only
  // here. It has to come before the fsync, which would otherwise miss those last bytes.
  if (ok && archive_write_close(a.get()) != ARCHIVE_OK) {
    *error = std::string("cannot write the backup: ") + archive_error_string(a.get());
    ok = false;
  }
  if (ok && ::fsync(fd) != 0) {
    *error = system_error("cannot write " + file);
    ok = false;
  }
  ::close(fd);
  if (ok && std::rename(part.c_str(), target.c_str()) != 0) {
    *error = system_error("cannot put the backup in place as " + file);
    ok = false;
  }
  // Only the part file is removed; a backup already at the target stays as it was, since the
  // rename is the first step to touch it.
  if (!ok) {
    ::unlink(part.c_str());
    return false;
  }
  sync_folder(target.parent_path().string());
  return true;
}

namespace {

// Declared ahead because restore_backup calls it; the definition is in the unnamed namespace
// further down.
bool restore_into(const std::string& file, const std::string& dir, const struct stat& st, BackupCount* count,
                  std::string* error);

}  // namespace

bool restore_backup(const std::string& file, const std::string& given_dir, bool replace, BackupCount* count,
                    std::string* error) {
  *count = BackupCount{};
  const std::string dir = without_trailing_slashes(given_dir);
  struct stat st {};
  // Three cases: a missing folder is made first, something that is not a folder is refused, and a
  // folder with data in it needs replace. The status is read again after mkdir because
  // restore_into takes the owner and group from it.
  if (::stat(dir.c_str(), &st) != 0) {
    if (::mkdir(dir.c_str(), 0777) != 0) {
      *error = system_error("cannot make the folder " + dir);
      return false;
    }
    // A folder made for a restore that fails goes again.
    if (::stat(dir.c_str(), &st) != 0 || !restore_into(file, dir, st, count, error)) {
      // restore_into fills error when it fails, so an empty text here means that the second stat
      // failed.
      if (error->empty()) *error = system_error("cannot read the folder " + dir);
      ::rmdir(dir.c_str());
      return false;
    }
    return true;
  } else if (!S_ISDIR(st.st_mode)) {
    *error = dir + " is not a folder";
    return false;
  } else if (!replace && !folder_is_empty(dir)) {
    *error = dir + " is not empty; to put the backup in place of everything in it (its quizzes, high scores, "
                   "places and results), confirm with --replace";
    return false;
  }
  return restore_into(file, dir, st, count, error);
}

namespace {

bool restore_into(const std::string& file, const std::string& dir, const struct stat& st, BackupCount* count,
                  std::string* error) {
  // Files made by root for a folder of another user take that user's.
  const bool chown_files = ::geteuid() == 0 && st.st_uid != 0;

  // The stage lies inside the folder itself so that the renames below stay on one file system and
  // copy no data.
  std::string stage_pattern = dir + "/.restore-XXXXXX";
  std::vector<char> name(stage_pattern.begin(), stage_pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    *error = system_error("cannot write in " + dir);
    return false;
  }
  const std::string stage = name.data();
  // Unpacking, the slow part, runs before the lock is taken, so games are held up only for the
  // renames.
  if (!unpack(file, stage, st.st_uid, st.st_gid, chown_files, count, error)) {
    remove_tree(stage);
    *error += "; " + dir + " is unchanged";
    return false;
  }
  if (!has_catalogue(stage)) {
    remove_tree(stage);
    *error = file + " holds no catalogue (GW.DBF): it is no backup of a data folder; " + dir + " is unchanged";
    return false;
  }

  xbase::FolderLock lock;
  if (!lock.acquire(dir + "/", kBackupLockWaitMs)) {
    remove_tree(stage);
    *error = "the folder " + dir + " stayed locked by another program; it is unchanged";
    return false;
  }
  // The folder's files go aside into the stage's "old" folder and the
  // backup's take their places, all by renames; should one fail, those
  // done are undone.
  const fs::path old = fs::path(stage) / ".old";
  std::error_code ec;
  fs::create_directory(old, ec);
  // Holds the finished renames in order; undo depends on it, so each rename in the swap must go
  // through move.
  std::vector<std::pair<fs::path, fs::path>> done;  // renamed from, to
  auto undo = [&] {
    // Goes backwards so that the backup's files leave their names before the old ones return.
    // Forwards, an old GW.DBF would land on the new one and then be moved into the stage, which is
    // deleted next.
    for (auto it = done.rbegin(); it != done.rend(); ++it) std::rename(it->second.c_str(), it->first.c_str());
  };
  // On failure it undoes the swap, removes the stage and completes the error text, so the callers
  // just return false.
  auto move = [&](const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      *error = system_error("cannot put " + to.string() + " in place");
      undo();
      remove_tree(stage);
      *error += "; " + dir + " is unchanged";
      return false;
    }
    done.emplace_back(from, to);
    return true;
  };
  const std::string stage_name = fs::path(stage).filename().string();
  // Both lists are complete before the first rename, because changing a folder while reading it
  // may skip or repeat entries.
  std::vector<fs::path> present, incoming;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    if (n != stage_name && !is_lock_file(n)) present.push_back(e.path());
  }
  for (const auto& e : fs::directory_iterator(stage, ec)) {
    if (e.path() != old) incoming.push_back(e.path());
  }
  if (ec) {
    remove_tree(stage);
    *error = "cannot read the folder " + dir + ": " + ec.message() + "; it is unchanged";
    return false;
  }
  // The old entries go first to free their names: a folder cannot be renamed onto one that is not
  // empty.
  for (const fs::path& p : present) {
    if (!move(p, old / p.filename())) return false;
  }
  for (const fs::path& p : incoming) {
    if (!move(p, fs::path(dir) / p.filename())) return false;
  }
  // The new names are synced before remove_tree deletes the old files, which are in the stage by
  // now. That deletion needs no lock, so the lock is released ahead of it.
  sync_folder(dir);
  lock.release();
  remove_tree(stage);
  return true;
}

}  // namespace

}  // namespace quizrules
