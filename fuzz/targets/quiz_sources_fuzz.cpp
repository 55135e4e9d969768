// Quiz sources from anywhere, text and CSV. A source that reads without
// errors gives a quiz within the game's limits, and writing that quiz back
// as a source and reading it again gives the same quiz.
#include <string>
#include <vector>

#include "quizrules/csv_source.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "quizrules/quiz.h"
#include "quizrules/quiz_limits.h"
#include "quizrules/source_writer.h"
#include "quizrules/text_source.h"

namespace fuzz {

namespace {

// The cast matters where plain char is signed: byte 0x82 would compare as -126 and fail, while as
// unsigned it is 130 and passes. Only bytes 0 to 31 are refused, and an empty string passes.
bool printable(const std::string& cp437) {
  for (char c : cp437)
    if (static_cast<unsigned char>(c) < 32) return false;
  return true;
}

void check_limits(const quizrules::Quiz& quiz) {
  FUZZ_CHECK(!quiz.title.empty() && quiz.title.size() <= static_cast<size_t>(quizrules::kMaxTitle));
  FUZZ_CHECK(printable(quiz.title));
  FUZZ_CHECK(quizrules::is_valid_file_name(quiz.file_name));
  FUZZ_CHECK(quiz.items.size() >= static_cast<size_t>(quizrules::kMinItems));
  FUZZ_CHECK(quiz.items.size() <= static_cast<size_t>(quizrules::kMaxItems));
  for (const quizrules::Item& item : quiz.items) {
    // One of the two names may be empty, but not both.
    FUZZ_CHECK(!(item.name1.empty() && item.name2.empty()));
    FUZZ_CHECK(item.name1.size() <= static_cast<size_t>(quizrules::kMaxName));
    FUZZ_CHECK(item.name2.size() <= static_cast<size_t>(quizrules::kMaxName));
    FUZZ_CHECK(printable(item.name1) && printable(item.name2));
    FUZZ_CHECK(!item.clues.empty() && item.clues.size() <= static_cast<size_t>(quizrules::kMaxClues));
    for (const std::string& clue : item.clues) {
      FUZZ_CHECK(clue.size() <= static_cast<size_t>(quizrules::kMaxClue));
      FUZZ_CHECK(printable(clue));
    }
  }
}

// Compares items only, so a caller that needs the title, file name or intro compared does that
// itself. The size check comes first because the loop indexes b by a's count.
void check_same_items(const quizrules::Quiz& a, const quizrules::Quiz& b) {
  FUZZ_CHECK(a.items.size() == b.items.size());
  for (size_t i = 0; i < a.items.size(); ++i) {
    FUZZ_CHECK(a.items[i].name1 == b.items[i].name1);
    FUZZ_CHECK(a.items[i].name2 == b.items[i].name2);
    FUZZ_CHECK(a.items[i].clues == b.items[i].clues);
  }
}

}  // namespace

int quiz_source(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  quizrules::Quiz quiz;
  std::vector<quizrules::SourceError> errors;
  const bool ok = quizrules::read_text_source(content, "fuzz.quiz", &quiz, &errors);
  // The result and the list must agree both ways: no success with errors listed, and no failure
  // without at least one.
  FUZZ_CHECK(ok == errors.empty());

  // The same bytes are also read as an introduction file, before the early return, so inputs that
  // are no quiz get there too. Its errors go to a list of their own and stay out of the returned
  // count.
  std::vector<std::string> paragraphs;
  std::vector<quizrules::SourceError> intro_errors;
  (void)quizrules::read_intro_file(content, "fuzz.txt", &paragraphs, &intro_errors);
  if (!ok) return static_cast<int>(errors.size());
  check_limits(quiz);

  std::string written;
  std::vector<std::string> problems;
  // The writer may refuse a quiz that was read without errors; that ends the run with 0. Once it
  // has written one, reading it back must succeed.
  if (!quizrules::write_text_source(quiz, &written, &problems)) return 0;
  quizrules::Quiz again;
  std::vector<quizrules::SourceError> again_errors;
  FUZZ_CHECK(quizrules::read_text_source(written, "again.quiz", &again, &again_errors));
  FUZZ_CHECK(again.title == quiz.title);
  FUZZ_CHECK(again.file_name == quiz.file_name);
  FUZZ_CHECK(again.intro == quiz.intro);
  check_same_items(quiz, again);
  return 0;
}

int csv_source(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  std::vector<std::vector<quizrules::CsvCell>> rows;
  std::vector<quizrules::SourceError> errors;
  if (!quizrules::parse_csv(content, "fuzz.csv", &rows, &errors)) {
    FUZZ_CHECK(!errors.empty());
    return static_cast<int>(errors.size());
  }
  quizrules::CsvQuizOptions options;
  options.title = "Fuzzed Quiz";
  options.file_name = "FUZZ";
  quizrules::Quiz quiz;
  // The list is emptied so that the check after the next read judges that read alone, whatever
  // parse_csv left in it.
  errors.clear();
  const bool ok = quizrules::read_csv_source(content, "fuzz.csv", options, &quiz, &errors);
  FUZZ_CHECK(ok == errors.empty());
  if (!ok) return static_cast<int>(errors.size());
  check_limits(quiz);

  const std::string written = quizrules::write_csv_source(quiz);
  quizrules::Quiz again;
  std::vector<quizrules::SourceError> again_errors;
  // Both reads get the same options, so only the items, which come from the rows, are compared.
  FUZZ_CHECK(quizrules::read_csv_source(written, "again.csv", options, &again, &again_errors));
  check_same_items(quiz, again);
  return 0;
}

}  // namespace fuzz
