// All disk access of the kit, and of the programs that look for files as the
// kit does, goes through these two small interfaces, so that tests can count
// writes, make the N-th write, flush or rename fail, or hide a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xbase {

class File {
 public:
  virtual ~File() = default;
  // Reads exactly n bytes at offset; false on an error or a short read.
  virtual bool read_at(uint64_t offset, void* data, size_t n) = 0;
  // Writes exactly n bytes at offset; false on an error or a short write.
  virtual bool write_at(uint64_t offset, const void* data, size_t n) = 0;
  virtual bool size(uint64_t* bytes) = 0;
  virtual bool sync() = 0;
};

// What the disk tells of a path.
struct FileStatus {
  bool regular = false;  // an ordinary file (not a folder, a device, ...)
  bool folder = false;
  uint64_t size = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // An existing file; nullptr when it cannot be opened as asked.
  virtual std::unique_ptr<File> open(const std::string& path, bool writable) = 0;
  // A new, empty file for reading and writing (an old one is emptied), made
  // with the permission bits given.
  virtual std::unique_ptr<File> create(const std::string& path, unsigned mode) = 0;
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool remove(const std::string& path) = 0;
  // The permission bits of an existing file.
  virtual bool mode_of(const std::string& path, unsigned* mode) = 0;
  virtual bool set_mode(const std::string& path, unsigned mode) = 0;
  // False when there is no such path or it cannot be looked at.
  virtual bool status(const std::string& path, FileStatus* status) = 0;
  // The names in a folder, "." and ".." left out; false when it cannot be
  // read.
  virtual bool folder_names(const std::string& folder, std::vector<std::string>* names) = 0;
  // A new folder, with the permission bits given (less the umask).
  virtual bool make_folder(const std::string& path, unsigned mode) = 0;
  // Makes what the folder holds (names made, renamed or removed in it) last
  // through a power cut, as a file's sync does for its bytes.
  virtual bool sync_folder(const std::string& folder) = 0;
};

// Renames `from` over `to` and syncs the folders of both, so that a step
// that relies on the rename never reaches the disk before it.
bool rename_durably(FileSystem& fs, const std::string& from, const std::string& to);

// fs.open and fs.create, with a path that meets ESTALE looked up afresh. On a
// network file system another host may just have renamed a new file over
// the path, and this host's entry for it still names the old, removed one:
// the folder and the path are looked at again (which renews the entry) and
// the call repeated, a few times and for as long as the failover time
// (xbase/failover.h). Any other failure is answered at once.
std::unique_ptr<File> open_fresh(FileSystem& fs, const std::string& path, bool writable);
std::unique_ptr<File> create_fresh(FileSystem& fs, const std::string& path, unsigned mode);

// The real disk, through POSIX calls.
class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string& path, bool writable) override;
  std::unique_ptr<File> create(const std::string& path, unsigned mode) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool mode_of(const std::string& path, unsigned* mode) override;
  bool set_mode(const std::string& path, unsigned mode) override;
  bool status(const std::string& path, FileStatus* status) override;
  bool folder_names(const std::string& folder, std::vector<std::string>* names) override;
  bool make_folder(const std::string& path, unsigned mode) override;
  bool sync_folder(const std::string& folder) override;
};

// The real disk, for the lookups that are given no file system.
FileSystem& real_disk();

// Passes every call to another file system, records the writes and can make
// the N-th call of a kind fail (counting from 1; 0 means never).
class FaultyFileSystem : public FileSystem {
 public:
  struct WriteRecord {
    std::string path;
    uint64_t offset;
    size_t size;
  };

  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  void fail_write_at(int n) { fail_write_ = n; }
  void fail_sync_at(int n) { fail_sync_ = n; }
  void fail_rename_at(int n) { fail_rename_ = n; }
  void fail_read_at(int n) { fail_read_ = n; }
  void fail_create_at(int n) { fail_create_ = n; }
  // Makes the N-th open run out of memory (std::bad_alloc), as an
  // allocation inside the kit would.
  void exhaust_memory_at_open(int n) { exhaust_open_ = n; }
  // Makes every file whose path ends in suffix (compared without regard to
  // case) look absent: it cannot be opened or looked at, and folders are
  // listed without it.
  void hide(const std::string& suffix) { hidden_.push_back(suffix); }
  // Makes every open of a file whose path ends in suffix fail, while the
  // file is still there to be found and looked at.
  void refuse_open(const std::string& suffix) { refused_.push_back(suffix); }
  // Makes the next `times` opens and creates of a file whose path ends in
  // suffix fail with ESTALE, as on a network file system where another host
  // has just renamed a new file over it.
  void make_stale(const std::string& suffix, int times) {
    stale_suffix_ = suffix;
    stale_left_ = times;
  }
  // The opens and creates that failed with ESTALE.
  int stale_failures() const { return stale_failures_; }

  int writes() const { return writes_; }
  int reads() const { return reads_; }
  int syncs() const { return syncs_; }
  int renames() const { return renames_; }
  const std::vector<WriteRecord>& write_log() const { return write_log_; }
  // Writes whose path ends in suffix (compared without regard to case).
  int writes_to(const std::string& suffix) const;
  void clear_log() { write_log_.clear(); }
  // Every rename, file sync and folder sync in order, as "rename FROM TO",
  // "sync PATH" and "sync-folder FOLDER": what a power cut could cut short.
  const std::vector<std::string>& durability_log() const { return durability_log_; }

  std::unique_ptr<File> open(const std::string& path, bool writable) override;
  std::unique_ptr<File> create(const std::string& path, unsigned mode) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool mode_of(const std::string& path, unsigned* mode) override;
  bool set_mode(const std::string& path, unsigned mode) override;
  bool status(const std::string& path, FileStatus* status) override;
  bool folder_names(const std::string& folder, std::vector<std::string>* names) override;
  bool make_folder(const std::string& path, unsigned mode) override;
  bool sync_folder(const std::string& folder) override;

 private:
  class FaultyFile;
  std::unique_ptr<File> wrap(std::unique_ptr<File> file, const std::string& path);
  static bool matches(const std::vector<std::string>& suffixes, const std::string& path);

  FileSystem& base_;
  int fail_write_ = 0, fail_sync_ = 0, fail_rename_ = 0, fail_read_ = 0, fail_create_ = 0, exhaust_open_ = 0;
  int writes_ = 0, reads_ = 0, syncs_ = 0, renames_ = 0, creates_ = 0, opens_ = 0;
  std::string stale_suffix_;
  int stale_left_ = 0, stale_failures_ = 0;
  bool stale(const std::string& path);
  std::vector<WriteRecord> write_log_;
  std::vector<std::string> durability_log_;
  std::vector<std::string> hidden_;
  std::vector<std::string> refused_;
};

}  // namespace xbase
