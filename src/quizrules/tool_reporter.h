// The table kit's failures, as the tool tells them: one line on the error
// stream per failure, and a flag that the caller tests after each step.
#pragma once

#include <ostream>

#include "xbase/reporter.h"

namespace quizrules {

class ToolReporter : public xbase::Reporter {
 public:
  explicit ToolReporter(std::ostream& err) : err_(err) {}

  void report(const xbase::KitError& error) override;
  // Out of memory: told, then the program ends with status 1.
  void report_fatal(const xbase::KitError& error) override;

  bool failed() const { return failures_ > 0; }
  int failures() const { return failures_; }

 private:
  std::ostream& err_;
  int failures_ = 0;
};

}  // namespace quizrules
