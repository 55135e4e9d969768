// Small sources and scratch folders for the quiz tool's tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quiztest {

// A source of `items` items named Item1, Item2 ... with two clue lines each.
inline std::string numbered_source(int items, const std::string& file_name = "NUMBERS",
                                   const std::string& title = "Numbers") {
  std::ostringstream s;
  s << "title: " << title << "\nfile: " << file_name << "\n";
  for (int i = 1; i <= items; ++i) s << "\nitem: Item" << i << " | Part" << i << "\nFirst clue of " << i << ".\nLast clue of " << i << ".\n";
  return s.str();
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

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace quiztest
