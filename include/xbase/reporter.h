// How the table kit tells of its failures: one reporter for the whole kit.
// The game's reporter shows the kit's full-screen error window; tests record.
#pragma once

#include <string>
#include <vector>

namespace xbase {

struct KitError {
  int number = 0;                    // the kit's error number
  std::string text;                  // the text for that number
  std::vector<std::string> details;  // e.g. the file name, "Record: 12"
};

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void report(const KitError& error) = 0;
  // A memory error: reported, then the program ends with status 1.
  virtual void report_fatal(const KitError& error) = 0;
};

}  // namespace xbase
