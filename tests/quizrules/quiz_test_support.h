// Small sources and scratch folders for the quiz tool's tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "xbase/file_system.h"

namespace quiztest {

// The real disk without waiting for it: syncs succeed at once. For tests
// that do not look at syncing, which would otherwise spend their time in it.
class UnsyncedDisk : public xbase::PosixFileSystem {
 public:
  std::unique_ptr<xbase::File> open(const std::string& path, bool writable) override {
    return wrap(xbase::PosixFileSystem::open(path, writable));
  }
  std::unique_ptr<xbase::File> create(const std::string& path, unsigned mode) override {
    return wrap(xbase::PosixFileSystem::create(path, mode));
  }

 private:
  class UnsyncedFile : public xbase::File {
   public:
    explicit UnsyncedFile(std::unique_ptr<xbase::File> file) : file_(std::move(file)) {}
    bool read_at(uint64_t offset, void* data, size_t n) override { return file_->read_at(offset, data, n); }
    bool write_at(uint64_t offset, const void* data, size_t n) override { return file_->write_at(offset, data, n); }
    bool size(uint64_t* bytes) override { return file_->size(bytes); }
    bool sync() override { return true; }

   private:
    std::unique_ptr<xbase::File> file_;
  };
  static std::unique_ptr<xbase::File> wrap(std::unique_ptr<xbase::File> file) {
    if (file == nullptr) return nullptr;
    return std::make_unique<UnsyncedFile>(std::move(file));
  }
};

// A source of `items` items named Item1, Item2 ... with two clue lines each.
inline std::string numbered_source(int items, const std::string& file_name = "NUMBERS",
                                   const std::string& title = "Numbers") {
  std::ostringstream s;
  s << "title: " << title << "\nfile: " << file_name << "\n";
  for (int i = 1; i <= items; ++i) s << "\nitem: Item" << i << " | Part" << i << "\nFirst clue of " << i << ".\nLast clue of " << i << ".\n";
  return s.str();
}

// The items of numbered_source alone, to follow a header of a test's own.
inline std::string numbered_items(int items) {
  const std::string source = numbered_source(items);
  return source.substr(source.find("\nitem:"));
}

// A folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gwquiz-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    path_ = made != nullptr ? made : "";
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
    return file(name);
  }

 private:
  std::string path_;
};

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace quiztest
