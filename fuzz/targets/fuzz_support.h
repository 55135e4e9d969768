// What the fuzz targets share: a scratch folder for the files they open, a
// reporter that only counts, and a check that stops the run loudly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/reporter.h"

namespace fuzz {

// A folder of this process for the target's files; made on first use and
// removed when the process ends.
const std::string& scratch_folder();

// Writes bytes to a file of the scratch folder and returns its path.
std::string write_scratch_file(const std::string& name, std::string_view bytes);

// The bytes of a file, or an empty text when it cannot be read.
std::string read_whole_file(const std::string& path);

// The xBase fixtures folder: GRIDWIT_FIXTURES in the environment, else the
// one the build knew.
std::string fixtures_folder();

class CountingReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError&) override { ++reports_; }
  void report_fatal(const xbase::KitError&) override { ++reports_; }
  int reports() const { return reports_; }

 private:
  int reports_ = 0;
};

// A broken promise: prints what and where, then aborts so the fuzzer keeps
// the input.
[[noreturn]] void broken(const char* what, const char* file, int line);

}  // namespace fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::broken(#condition, __FILE__, __LINE__))
