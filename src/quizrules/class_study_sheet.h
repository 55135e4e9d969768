// The class study sheet: a quiz's items that the class missed, laid out as
// the game prints its study sheet (the same heading, numbering, clue lines
// at their full stored width, answer lines and page ends), headed with
// "Class" where the game puts a player's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/file_system.h"

namespace quizrules {

inline constexpr const char* kClassSheetName = "Class";

struct SheetItem {
  std::string name1;               // NAME1 without trailing blanks
  std::string name2;               // NAME2 without trailing blanks
  std::string answer_line;         // NAME1 and NAME2 without trailing blanks, one blank between
  std::vector<std::string> clues;  // the CLUE fields at their full width
};

// The printer stream of the sheet: code page 437, lines ended by a line
// feed, pages by a form feed (one after the last page too).
std::string format_study_sheet(const std::string& title, const std::string& name, const std::vector<SheetItem>& items);

// The items of the quiz `file_name` of the folder (a prefix ending in '/',
// or empty) at the given record numbers of its data table, in that order,
// with every clue record of their IDs as the game's sheet finds them.
// Records outside the table are passed over. False with `error` when the
// quiz's tables cannot be read.
bool read_sheet_items(const std::string& folder, xbase::FileSystem& fs, const std::string& file_name,
                      const std::vector<int32_t>& records, std::vector<SheetItem>* items, std::string* error);

}  // namespace quizrules
