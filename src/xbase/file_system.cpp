/*
 * Gives access to the disk through one interface with two implementations: one passes calls on to
 * POSIX, the other wraps a file system and makes chosen calls fail. Files opened through the
 * wrapper are wrapped too and keep their counts and logs in the file system that opened them, so a
 * fault is chosen by its place among the calls on all its files together. Failures come back as
 * false or a null pointer, except for the simulated lack of memory, which is thrown.
 */
#include "xbase/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <new>

namespace xbase {

namespace {

// Owns the descriptor and closes it, hence no copies. Reads and writes carry their own offset, so
// no file position is shared between calls.
class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  bool read_at(uint64_t offset, void* data, size_t n) override {
    auto* p = static_cast<char*>(data);
    while (n > 0) {
      ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
      // A signal came before any byte was read: the same piece is asked for again.
      if (got < 0 && errno == EINTR) continue;
      // The end of the file counts as a failure too: 100 bytes asked for at offset 950 of a
      // 1000-byte file give false, with the first 50 already stored in data.
      if (got <= 0) return false;
      p += got;
      n -= static_cast<size_t>(got);
      offset += static_cast<uint64_t>(got);
    }
    return true;
  }

  bool write_at(uint64_t offset, const void* data, size_t n) override {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
      ssize_t put = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
      if (put < 0 && errno == EINTR) continue;
      // On failure the pieces written by earlier rounds stay in the file, so a caller must reckon
      // with half a write.
      if (put <= 0) return false;
      p += put;
      n -= static_cast<size_t>(put);
      offset += static_cast<uint64_t>(put);
    }
    return true;
  }

  bool size(uint64_t* bytes) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    *bytes = static_cast<uint64_t>(st.st_size);
    return true;
  }

  bool sync() override { return ::fdatasync(fd_) == 0; }

 private:
  int fd_;
};

bool ends_with_no_case(const std::string& text, const std::string& suffix) {
  // Must come before the subtraction, which would wrap round for a suffix longer than the text. An
  // empty suffix matches every text.
  if (suffix.size() > text.size()) return false;
  size_t start = text.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[start + i])) !=
        std::toupper(static_cast<unsigned char>(suffix[i])))
      return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<File> PosixFileSystem::open(const std::string& path, bool writable) {
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // A folder can be opened for reading as well, so the type is checked, and on the descriptor, so
  // that the answer is about the very file opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

std::unique_ptr<File> PosixFileSystem::create(const std::string& path, unsigned mode) {
  // An existing file is emptied but keeps its permission bits; mode, lowered by the umask, counts
  // only for a new one.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

bool PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixFileSystem::remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// Gives the permission bits without the file type. On failure *mode is left alone, so a caller can
// put a default there first, as rebuild_index does.
bool PosixFileSystem::mode_of(const std::string& path, unsigned* mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *mode = static_cast<unsigned>(st.st_mode & 07777);
  return true;
}

bool PosixFileSystem::set_mode(const std::string& path, unsigned mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool PosixFileSystem::status(const std::string& path, FileStatus* status) {
  // stat follows symbolic links, so device and inode are those of the target and agree for every
  // path that leads to it.
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  status->regular = S_ISREG(st.st_mode);
  status->folder = S_ISDIR(st.st_mode);
  status->size = static_cast<uint64_t>(st.st_size);
  status->device = static_cast<uint64_t>(st.st_dev);
  status->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool PosixFileSystem::folder_names(const std::string& folder, std::vector<std::string>* names) {
  // An empty folder is what split_path gives for a name without a slash, and means the current
  // one.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  names->clear();
  while (struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  ::closedir(dir);
  return true;
}

bool PosixFileSystem::make_folder(const std::string& path, unsigned mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

// Syncing a file does not make its name durable: the folder entry needs a sync of its own.
bool PosixFileSystem::sync_folder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

namespace {

// Unlike split_path it drops the slash: "a/b" gives "a", "/b" gives "/" and "b" gives ".".
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool rename_durably(FileSystem& fs, const std::string& from, const std::string& to) {
  if (!fs.rename(from, to)) return false;
  const std::string to_folder = folder_of(to);
  const std::string from_folder = folder_of(from);
  // The target folder goes first: with the source folder first, a crash between the two could
  // leave the file under neither name. False from here on does not mean that the rename was
  // undone.
  if (!fs.sync_folder(to_folder)) return false;
  return from_folder == to_folder || fs.sync_folder(from_folder);
}

FileSystem& real_disk() {
  static PosixFileSystem disk;
  return disk;
}

// Keeps a reference to the file system that made it, which must therefore outlive the file.
class FaultyFileSystem::FaultyFile : public File {
 public:
  FaultyFile(FaultyFileSystem& owner, std::unique_ptr<File> base, std::string path)
      : owner_(owner), base_(std::move(base)), path_(std::move(path)) {}

  bool read_at(uint64_t offset, void* data, size_t n) override {
    // The count goes up on the failing call too, so it matches once and the next read goes
    // through.
    if (++owner_.reads_ == owner_.fail_read_) return false;
    return base_->read_at(offset, data, n);
  }
  bool write_at(uint64_t offset, const void* data, size_t n) override {
    if (++owner_.writes_ == owner_.fail_write_) return false;
    // Logged before the write is tried, so a write the base refuses is in the log, while one made
    // to fail above is not.
    owner_.write_log_.push_back({path_, offset, n});
    return base_->write_at(offset, data, n);
  }
  bool size(uint64_t* bytes) override { return base_->size(bytes); }
  bool sync() override {
    if (++owner_.syncs_ == owner_.fail_sync_) return false;
    owner_.durability_log_.push_back("sync " + path_);
    return base_->sync();
  }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<File> base_;
  std::string path_;
};

std::unique_ptr<File> FaultyFileSystem::wrap(std::unique_ptr<File> file, const std::string& path) {
  if (!file) return nullptr;
  return std::make_unique<FaultyFile>(*this, std::move(file), path);
}

int FaultyFileSystem::writes_to(const std::string& suffix) const {
  int n = 0;
  for (const auto& w : write_log_)
    if (ends_with_no_case(w.path, suffix)) ++n;
  return n;
}

bool FaultyFileSystem::matches(const std::vector<std::string>& suffixes, const std::string& path) {
  for (const std::string& suffix : suffixes)
    if (ends_with_no_case(path, suffix)) return true;
  return false;
}

bool FaultyFileSystem::stale(const std::string& path) {
  // Each match uses up one of the failures left; once they are gone the same path works again, as
  // after a passing fault of a network file system.
  if (stale_left_ <= 0 || !ends_with_no_case(path, stale_suffix_)) return false;
  --stale_left_;
  ++stale_failures_;
  errno = ESTALE;
  return true;
}

std::unique_ptr<File> FaultyFileSystem::open(const std::string& path, bool writable) {
  if (++opens_ == exhaust_open_) throw std::bad_alloc();
  // Both lists stop an open, but a refused file still shows in status and folder_names, where a
  // hidden one is missing.
  if (matches(hidden_, path) || matches(refused_, path)) return nullptr;
  if (stale(path)) return nullptr;
  return wrap(base_.open(path, writable), path);
}

std::unique_ptr<File> FaultyFileSystem::create(const std::string& path, unsigned mode) {
  if (++creates_ == fail_create_) return nullptr;
  if (stale(path)) return nullptr;
  return wrap(base_.create(path, mode), path);
}

bool FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  if (++renames_ == fail_rename_) return false;
  if (!base_.rename(from, to)) return false;
  // Logged only after success, so the log gives the order of the renames and folder syncs that
  // took effect.
  durability_log_.push_back("rename " + from + " " + to);
  return true;
}

bool FaultyFileSystem::make_folder(const std::string& path, unsigned mode) {
  return base_.make_folder(path, mode);
}

bool FaultyFileSystem::sync_folder(const std::string& folder) {
  if (!base_.sync_folder(folder)) return false;
  durability_log_.push_back("sync-folder " + folder);
  return true;
}

bool FaultyFileSystem::remove(const std::string& path) { return base_.remove(path); }

bool FaultyFileSystem::mode_of(const std::string& path, unsigned* mode) {
  return base_.mode_of(path, mode);
}

bool FaultyFileSystem::set_mode(const std::string& path, unsigned mode) { return base_.set_mode(path, mode); }

bool FaultyFileSystem::status(const std::string& path, FileStatus* status) {
  return !matches(hidden_, path) && base_.status(path, status);
}

bool FaultyFileSystem::folder_names(const std::string& folder, std::vector<std::string>* names) {
  if (!base_.folder_names(folder, names)) return false;
  // Matches on folder + name, so the folder is expected with its trailing slash, as split_path
  // leaves it.
  names->erase(std::remove_if(names->begin(), names->end(),
                              [&](const std::string& name) { return matches(hidden_, folder + name); }),
               names->end());
  return true;
}

}  // namespace xbase
