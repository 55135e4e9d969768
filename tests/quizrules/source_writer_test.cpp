/*
 * Checks that a quiz written as a text or CSV source reads back with the same content, and that
 * the text form turns down content it could not carry. awkward_quiz builds a quiz full of
 * troublesome texts, the tests write it and pass the result to the matching reader, and
 * expect_same_content compares both ends. Strings inside a Quiz are in code page 437, while the
 * sources are UTF-8.
 */
#include "quizrules/source_writer.h"

#include <gtest/gtest.h>

#include "quizrules/csv_source.h"
#include "quiz_test_support.h"
#include "quizrules/text_source.h"

namespace {

using quizrules::Quiz;
using quizrules::SourceError;

// Source positions are left out, since they depend on the form that was read. A differing item
// count leaves this helper at once, which keeps the loop from indexing past the shorter list.
void expect_same_content(const Quiz& a, const Quiz& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.file_name, b.file_name);
  EXPECT_EQ(a.intro, b.intro);
  ASSERT_EQ(a.items.size(), b.items.size());
  for (size_t i = 0; i < a.items.size(); ++i) {
    EXPECT_EQ(a.items[i].name1, b.items[i].name1) << i;
    EXPECT_EQ(a.items[i].name2, b.items[i].name2) << i;
    EXPECT_EQ(a.items[i].clues, b.items[i].clues) << i;
  }
}

// Texts a source must carry through unchanged: keywords at the start of a
// clue line, commas, quotes, code page 437 letters, an empty first part.
Quiz awkward_quiz() {
  Quiz quiz;
  quiz.title = "Caf\x82s, \"quoted\"";
  quiz.file_name = "CAFES";
  quiz.intro = {"Item: looks like a keyword.", "Second paragraph, with a comma.",
                "A long paragraph that the text form breaks into lines of at most seventy-two characters, "
                "here and there  with two blanks and a #hash that must not start a line, then item: and more "
                "words until it is long enough for three lines."};
  // The text reader refuses a quiz of fewer than 16 items.
  for (int i = 0; i < 16; ++i) {
    quizrules::Item item;
    item.name1 = "N" + std::to_string(i);
    item.name2 = i % 2 ? "Two" : "";
    item.clues = {"title: a clue that starts like a keyword", "commas, \"quotes\" and Z\x81rich", "x | y"};
    quiz.items.push_back(item);
  }
  // Index 3 is odd, so name2 is "Two" and the item still has an answer without its first part.
  quiz.items[3].name1 = "";
  return quiz;
}

TEST(SourceWriter, TextFormReadsBackTheSame) {
  const Quiz quiz = awkward_quiz();
  std::string text;
  std::vector<std::string> problems;
  ASSERT_TRUE(quizrules::write_text_source(quiz, &text, &problems));
  Quiz back;
  std::vector<SourceError> errors;
  ASSERT_TRUE(quizrules::read_text_source(text, "x.quiz", &back, &errors)) << quizrules::describe(errors[0]) << "\n" << text;
  expect_same_content(quiz, back);
  for (std::string_view rest = text; !rest.empty();) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    EXPECT_LE(line.size(), 72u) << line;
    // If the last line has no newline, size() + 1 is one more than what is left, and min keeps the
    // step inside the text.
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
  }
}

TEST(SourceWriter, CsvFormReadsBackTheSame) {
  const Quiz quiz = awkward_quiz();
  const std::string csv = quizrules::write_csv_source(quiz);
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  Quiz back;
  std::vector<SourceError> errors;
  // The title is given in UTF-8: its \xC3\xA9 must become the \x82 that the quiz holds.
  quizrules::CsvQuizOptions options{"Caf\xC3\xA9s, \"quoted\"", "CAFES", quiz.intro};
  ASSERT_TRUE(quizrules::read_csv_source(csv, "x.csv", options, &back, &errors)) << quizrules::describe(errors[0]);
  expect_same_content(quiz, back);
}

TEST(SourceWriter, TextFormRefusesWhatWouldReadBackOtherwise) {
  // Read back, a line starting with '#' would be skipped as a comment, and a '|' inside a part
  // would give the answer a second separator, as in N0 | A|B.
  struct Case {
    void (*damage)(Quiz*);
    std::string problem;
  } cases[] = {
      {[](Quiz* q) { q->items[2].clues[1] = "#1 in the charts"; }, "item 3: clue line 2 starts with '#'"},
      {[](Quiz* q) { q->items[0].name2 = "A|B"; }, "item 1: an answer part holds '|'"},
      {[](Quiz* q) { q->intro[1] = "# not a comment"; }, "paragraph 2 of the introduction starts with '#'"},
  };
  for (const Case& c : cases) {
    Quiz quiz = awkward_quiz();
    c.damage(&quiz);
    std::string text;
    std::vector<std::string> problems;
    EXPECT_FALSE(quizrules::write_text_source(quiz, &text, &problems));
    EXPECT_EQ(problems, std::vector<std::string>{c.problem});
    // The CSV form holds it.
    Quiz back;
    std::vector<SourceError> errors;
    ASSERT_TRUE(quizrules::read_csv_source(quizrules::write_csv_source(quiz), "x.csv", {"T", "CAFES", quiz.intro}, &back, &errors));
    EXPECT_EQ(back.items[2].clues, quiz.items[2].clues);
  }
}

}  // namespace
