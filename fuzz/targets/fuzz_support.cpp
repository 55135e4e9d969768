/*
 * Gives the fuzz targets files to work on: input bytes are written into one scratch folder per
 * process, and whole files can be read back. The folder is made when scratch_folder is first
 * called, also by way of write_scratch_file, and its static owner deletes it at a normal exit. A
 * folder or file that cannot be made or filled aborts the run.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fuzz {

namespace {

namespace fs = std::filesystem;

std::string make_scratch_folder() {
  std::error_code ec;
  // /dev/shm is held in memory on Linux, which spares the disk when a file is written per input.
  fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                    : fs::temp_directory_path();
  std::string pattern = (base / "gridwit-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("gridwit fuzz: mkdtemp");
    std::abort();
  }
  return pattern;
}

struct Scratch {
  std::string folder = make_scratch_folder();
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

}  // namespace

const std::string& scratch_folder() {
  static Scratch scratch;
  return scratch.folder;
}

std::string write_scratch_file(const std::string& name, std::string_view bytes) {
  std::string path = scratch_folder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  // An empty input is valid and leaves an empty file.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::perror(path.c_str());
    std::abort();
  }
  std::fclose(f);
  return path;
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixtures_folder() {
  // A variable set to nothing counts as unset.
  if (const char* env = std::getenv("GRIDWIT_FIXTURES"); env != nullptr && *env != '\0') return env;
  return GRIDWIT_FIXTURES;
}

void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
