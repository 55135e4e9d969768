// A quiz as the tool holds it between a source and the tables: every text
// is in code page 437, as the tables store it.
#pragma once

#include <string>
#include <vector>

namespace quizrules {

// Where a text came from, for messages: "capitals.quiz:12", "--title".
struct SourcePlace {
  std::string file;  // a file name or a command-line option
  int line = 0;      // 0 when the place is the whole file or an option
};

std::string describe(const SourcePlace& place);

struct Item {
  std::string name1;
  std::string name2;
  std::vector<std::string> clues;
  SourcePlace place;                     // the item's own line
  std::vector<SourcePlace> clue_places;  // one per clue line
};

struct Quiz {
  std::string title;
  std::string file_name;  // as given; the files are named in upper case
  // One text per paragraph; empty when the quiz has no introduction.
  std::vector<std::string> intro;
  std::vector<Item> items;
  SourcePlace title_place;
  SourcePlace file_name_place;
  SourcePlace end_place;  // the source as a whole, for counts
};

// A problem found in a source, with its place.
struct SourceError {
  SourcePlace place;
  std::string message;
};

std::string describe(const SourceError& error);

}  // namespace quizrules
