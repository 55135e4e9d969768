/*
 * Compares a quiz's file name and title with the catalogue's entries, ignoring the case of ASCII
 * letters, and adds a warning for each match.
 */
#include "workshop/catalogue_findings.h"

#include "quizrules/cp437_text.h"

namespace workshop {
namespace {

// Bytes outside a to z pass unchanged, so accented letters of code page 437 match only when their
// bytes are equal.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

void add_catalogue_findings(const std::vector<quizrules::CatalogueEntry>& catalogue, const quizrules::Quiz& quiz,
                            const std::string& editing, std::vector<FormFinding>* findings) {
  const std::string name = upper(quiz.file_name), own = upper(editing), title = upper(quiz.title);
  for (const quizrules::CatalogueEntry& e : catalogue) {
    const std::string other = upper(e.file_name);
    // For a new quiz own is empty, so an entry that has a file name is not skipped.
    if (other == own) continue;
    if (!name.empty() && other == name)
      findings->push_back({"file_name", false,
                           "the file name " + name + " is in use by the quiz \"" + quizrules::to_utf8(e.title) +
                               "\": publishing asks before it replaces that quiz"});
    if (!title.empty() && upper(e.title) == title)
      findings->push_back({"title", false,
                           "the title is in use by the quiz " + other + ": the game's menu would list two alike"});
  }
}

}  // namespace workshop
