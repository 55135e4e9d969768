/*
 * Counts and prints kit errors: report() joins text, number and details, and report_fatal() goes
 * through it, flushing before the process exits.
 */
#include "quizrules/tool_reporter.h"

#include <cstdlib>

namespace quizrules {

void ToolReporter::report(const xbase::KitError& error) {
  ++failures_;
  err_ << "gridwit-quiz: " << error.text << " (error " << error.number << ")";
  for (const std::string& detail : error.details) err_ << ": " << detail;
  err_ << "\n";
}

void ToolReporter::report_fatal(const xbase::KitError& error) {
  report(error);
  err_.flush();
  std::exit(1);
}

}  // namespace quizrules
