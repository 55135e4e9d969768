#include "workshop/quiz_form.h"

#include <gtest/gtest.h>

#include "quizrules/csv_source.h"

namespace {

using workshop::FormFinding;
using workshop::Json;

// Each item has a blank middle clue, which the sound form must accept and the quiz must leave out.
Json items(int n) {
  Json list = Json::array();
  for (int i = 1; i <= n; ++i)
    list.push_back({{"name1", "Name" + std::to_string(i)}, {"name2", "Part"}, {"clues", {"First clue.", " ", "Last."}}});
  return list;
}

Json form(const std::string& title, const std::string& file, int n) {
  return {{"title", title}, {"file_name", file}, {"intro", ""}, {"items", items(n)}};
}

// Gives only the findings. A test that also wants the verdict passes sound, which may be null.
std::vector<FormFinding> findings_of(const Json& f, bool* sound = nullptr) {
  quizrules::Quiz quiz;
  std::vector<FormFinding> findings;
  const bool ok = workshop::quiz_from_form(f, &quiz, &findings);
  if (sound) *sound = ok;
  return findings;
}

// The message need only contain part, so an empty part matches whatever the message says. The kind
// must match too: a warning does not count where a problem is asked for.
bool has(const std::vector<FormFinding>& findings, const std::string& field, const std::string& part, bool problem) {
  for (const FormFinding& f : findings)
    if (f.field == field && f.problem == problem && f.message.find(part) != std::string::npos) return true;
  return false;
}

TEST(QuizForm, ASoundFormIsTheQuizTheToolWouldAdd) {
  bool sound = false;
  EXPECT_TRUE(findings_of(form(" Rome ", "ROME", 16), &sound).empty());
  EXPECT_TRUE(sound);
  quizrules::Quiz quiz;
  std::vector<FormFinding> findings;
  // The form is in UTF-8, where the accented letter takes two bytes; the quiz holds it as the
  // single byte 0x82.
  Json f = form("Caf\xC3\xA9s", "CAFE", 16);
  // A single line end only wraps a paragraph and becomes a space, while an empty line starts a new
  // one. Four typed lines therefore give two paragraphs.
  f["intro"] = "One\nline.\n\nTwo.";
  ASSERT_TRUE(workshop::quiz_from_form(f, &quiz, &findings));
  EXPECT_EQ(quiz.title, "Caf\x82s");  // code page 437
  EXPECT_EQ(quiz.intro, (std::vector<std::string>{"One line.", "Two."}));
  ASSERT_EQ(quiz.items.size(), 16u);
  EXPECT_EQ(quiz.items[0].clues, (std::vector<std::string>{"First clue.", "Last."}));  // blank lines left out
  // And back: the form of the quiz reads as the same quiz.
  quizrules::Quiz again;
  // Emptied first, so that findings of the first reading do not mix with those of the second.
  findings.clear();
  ASSERT_TRUE(workshop::quiz_from_form(workshop::quiz_to_form(quiz), &again, &findings));
  EXPECT_EQ(again.title, quiz.title);
  EXPECT_EQ(again.intro, quiz.intro);
  EXPECT_EQ(again.items[15].name1, "Name16");
}

// Each limit of the tool, reported beside the field it concerns.
TEST(QuizForm, FindingsStandAtTheirFields) {
  Json f = form(std::string(10000, 'T'), "bad/name", 15);
  f["items"][2]["name1"] = std::string(16, 'x');
  f["items"][3]["clues"] = {std::string(71, 'c'), "fine", "\xF0\x9F\x98\x80 face", "5 \xE2\x82\xAC",
                            std::string(72, 'd')};
  f["items"][6]["clues"] = {"A\ttab"};  // a tab is a blank, and the item keeps its clue line
  f["items"][4]["name1"] = "Name1";  // the same answer as item 1
  f["items"][5]["name1"] = "";
  f["items"][5]["name2"] = "";
  f["intro"] = std::string(600, 'w') + " " + std::string(600, 'v');
  bool sound = true;
  const std::vector<FormFinding> found = findings_of(f, &sound);
  EXPECT_FALSE(sound);
  EXPECT_TRUE(has(found, "title", "longer than 30 characters (10000)", true));
  EXPECT_TRUE(has(found, "file_name", "must be 1 to 8 letters, digits or _", true));
  EXPECT_TRUE(has(found, "item.3", "longer than 15 characters", true));
  // Two findings of one item name their clue lines.
  EXPECT_TRUE(has(found, "item.4.clue.1", "clue line 1: the clue line is longer than 70 characters (71)", true));
  EXPECT_TRUE(has(found, "item.4.clue.5", "clue line 5: the clue line is longer than 70 characters (72)", true));
  // What code page 437 lacks: mapped with a warning, or kept and a problem.
  EXPECT_TRUE(has(found, "item.4.clue.3", "has no form in code page 437", true));
  EXPECT_TRUE(has(found, "item.4.clue.4", "clue line 4: \xE2\x82\xAC became EUR", false));
  EXPECT_TRUE(has(found, "item.7.clue.1", "a tab became a blank", false));
  EXPECT_FALSE(has(found, "item.7", "no clue lines", true));
  EXPECT_TRUE(has(found, "item.5", "appears twice (item 1 too)", false));
  EXPECT_TRUE(has(found, "item.6", "has no answer", true));
  EXPECT_TRUE(has(found, "items", "at least 16 items; this one has 15", true));
  EXPECT_TRUE(has(found, "intro", "longer than the 8 lines", false));
}

// A file name names files in the data folder: only the tool's 8
// characters pass, whatever else is typed.
TEST(QuizForm, HostileFileNamesAreRefused) {
  for (const char* name : {"", "/", "..", "../GW", "A/B", "ROME.DBF", "ROME\\X", "NINECHARS", "R OME", "-", "\xC3\xA9t\xC3\xA9"}) {
    EXPECT_TRUE(has(findings_of(form("T", name, 16)), "file_name", "must be 1 to 8 letters", true)) << name;
  }
  // The length is given because a string made from the literal alone would end at the zero byte
  // and be the valid name A.
  EXPECT_TRUE(has(findings_of(form("T", std::string("A\0B", 3), 16)), "file_name", "", true));
  // Lower case, a digit and an underscore are all allowed.
  EXPECT_FALSE(has(findings_of(form("T", "Rome_2", 16)), "file_name", "", true));
}

// Values of the wrong type, at the top or in a field, must give findings and a false result rather
// than an exception.
TEST(QuizForm, NotAFormAtAll) {
  for (const Json& junk : {Json(nullptr), Json(3), Json::array(), Json{{"items", "many"}}, Json{{"title", 5}}}) {
    bool sound = true;
    EXPECT_FALSE(findings_of(junk, &sound).empty()) << junk.dump();
    EXPECT_FALSE(sound);
  }
}

// Cells copied from a spreadsheet come as tab-separated rows; they become
// CSV rows that the tool's CSV reader matches column by column.
TEST(QuizForm, PastedCellsBecomeTheRowsTheCsvReaderTakes) {
  // The cases cover an empty cell that keeps its column, doubled quotes, a tab inside a quoted
  // cell, blank lines before the first row, a last row without a line end, and no text at all.
  struct Case {
    std::string pasted;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"Rome\tItaly\tClue one\tClue two\r\nParis\t\tOnly\n", {{"Rome", "Italy", "Clue one", "Clue two"}, {"Paris", "", "Only"}}},
      {"\"Say \"\"hi\"\"\"\t\"a\tb\"\n", {{"Say \"hi\"", "a\tb"}}},
      {"\n\nA\tB", {{"A", "B"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<quizrules::CsvCell>> rows;
    std::vector<quizrules::SourceError> errors;
    ASSERT_TRUE(quizrules::parse_csv(workshop::pasted_cells_to_csv(c.pasted), "p", &rows, &errors)) << c.pasted;
    std::vector<std::vector<std::string>> texts;
    // Only the text of the cells is compared, so the expected rows can be plain strings.
    for (const auto& row : rows) {
      texts.emplace_back();
      for (const auto& cell : row) texts.back().push_back(cell.text);
    }
    EXPECT_EQ(texts, c.rows) << c.pasted;
  }
}

}  // namespace

namespace {

// A quiz that can be published can be downloaded as its .quiz source: what
// that source cannot hold is a problem of the form.
TEST(QuizForm, WhatTheQuizSourceCannotHoldIsAProblem) {
  Json f = form("T", "T", 16);
  f["items"][0]["clues"] = {"#1 in the charts"};
  f["items"][1]["name1"] = "AC|DC";
  f["intro"] = "# A heading";
  const std::vector<FormFinding> found = findings_of(f);
  EXPECT_TRUE(has(found, "item.1.clue.1", "cannot start with #", true));
  EXPECT_TRUE(has(found, "item.2", "cannot hold |", true));
  EXPECT_TRUE(has(found, "intro", "cannot start with #", true));
}

}  // namespace
