// Helpers for the table kit's tests: a recording reporter, a scratch folder
// with copies of the shared fixtures, and whole-file reads.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "harness/scratch_folder.h"
#include "xbase/reporter.h"
#include "xbase/table_kit.h"

namespace xbase_test {

class RecordingReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError& error) override { errors.push_back(error); }
  void report_fatal(const xbase::KitError& error) override {
    errors.push_back(error);
    ++fatal;
  }
  // Every report so far, one line each, for failure messages.
  std::string text() const {
    std::string out;
    for (const auto& e : errors) {
      out += std::to_string(e.number) + " " + e.text;
      for (const auto& d : e.details) out += " | " + d;
      out += "\n";
    }
    return out;
  }
  bool has_detail(const std::string& part) const {
    for (const auto& e : errors)
      for (const auto& d : e.details)
        if (d.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<xbase::KitError> errors;
  int fatal = 0;
};

inline std::string fixture_path(const std::string& name) { return std::string(GRIDWIT_FIXTURES) + "/" + name; }

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A fresh folder under TMPDIR, removed afterwards.
class ScratchDir : public harness::ScratchFolder {
 public:
  ScratchDir() : harness::ScratchFolder("gridwit-xbase") {}

  // Copies a shared fixture in, under the name given (its own by default),
  // writable, and returns the copy's path.
  std::string copy_fixture(const std::string& name, const std::string& as = "") const {
    std::string target = file(as.empty() ? name : as);
    write_file(target, read_file(fixture_path(name)));
    ::chmod(target.c_str(), 0644);
    return target;
  }

};

// The date the tests give the kit for table headers.
inline xbase::DbfDate test_today() { return xbase::DbfDate{2025, 3, 9}; }

}  // namespace xbase_test
