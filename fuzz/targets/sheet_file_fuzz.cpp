// Spreadsheet files from anywhere: whatever the archive holds, the reader
// ends within its limits, and the rows it gives make items that a quiz
// can be checked from.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "quizrules/sheet_files.h"

namespace fuzz {

int sheet_file(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  quizrules::SpreadsheetItems sheet;
  std::vector<quizrules::SourceError> errors;
  const bool ok = quizrules::read_sheet_items(bytes, "fuzz.xlsx", &sheet, &errors);
  FUZZ_CHECK(ok == errors.empty());
  if (!ok) return static_cast<int>(errors.size());
  FUZZ_CHECK(sheet.items.size() <= quizrules::kMaxSheetRows);
  for (const quizrules::SpreadsheetItem& item : sheet.items) {
    FUZZ_CHECK(item.clues.size() == item.clue_lines.size());
    FUZZ_CHECK(item.line > 0);
  }
  quizrules::Quiz quiz;
  std::vector<quizrules::SourceError> warnings;
  quizrules::quiz_from_items(sheet, "fuzz.xlsx", {"Fuzzed Quiz", "FUZZ", {}}, &quiz, &errors, &warnings);
  return static_cast<int>(errors.size());
}

}  // namespace fuzz
