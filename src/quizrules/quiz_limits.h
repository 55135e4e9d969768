// What the game can hold. Every limit is enforced when a quiz is added and
// looked for again by `check` in tables that other tools made.
#pragma once

#include <string_view>

namespace quizrules {

constexpr int kMaxTitle = 30;      // TITLE C(30), the menu entry
constexpr int kMaxFileName = 8;    // FILENAME C(8), a DOS base name
constexpr int kMaxName = 15;       // NAME1 and NAME2, one block row each
constexpr int kMaxClue = 70;       // one clue window row
constexpr int kMaxClues = 20;      // lines loaded per item
constexpr int kMinItems = 16;      // one board
constexpr int kMaxItems = 9999;    // the study table's RECORD is N(4)
constexpr int kMaxId = 32767;      // the game keeps 16 signed bits of an ID
constexpr int kMaxQuizzes = 100;   // the quiz menu's entries
constexpr int kIntroLines = 8;     // text rows of the introduction window
constexpr int kIntroColumns = 50;  // text columns of those rows

// 1 to 8 letters, digits or '_': anything else could leave the data
// directory or clash with the tool's own temporary names.
bool is_valid_file_name(std::string_view name);

}  // namespace quizrules
