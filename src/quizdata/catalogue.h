// The catalogue GW.DBF: the quiz list read at start-up, each deal's place
// stored at once, higher high scores written back at exit.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/screen/window_kit.h"
#include "xbase/table_kit.h"
#include "quizdata/quiz_state.h"

namespace quizdata {

// Opens the catalogue of the data folder `folder` (with its slash) and reads
// its quiz list; 0 after the program's message when there is none to read.
int16_t open_catalogue(xbase::TableKit& kit, screen::WindowKit& wk, const std::string& folder, QuizList& q);
void write_back_catalogue(xbase::TableKit& kit, screen::WindowKit& wk, const std::string& folder, QuizList& q);

// Under the data folder's exclusive lock, for a deal of the chosen quiz:
// its NEXT_ITEM as the catalogue holds it now (another game may have dealt
// since this one read it), its record found by FILENAME in any case. False,
// with `next_item` untouched, when the catalogue no longer lists the quiz.
bool claim_catalogue_place(xbase::TableKit& kit, QuizList& q, int16_t* next_item);
// Under the same lock: stores the place at which the chosen quiz's next
// deal starts in its record, at once.
void store_catalogue_place(xbase::TableKit& kit, QuizList& q, int16_t next_item);

// The titles the quiz menu offers: the quizzes read, then Quit.
std::span<const std::string> menu_titles(const QuizList& q);
// The chosen quiz's title without its trailing blanks ("" when none is).
std::string chosen_title(const QuizList& q);

}  // namespace quizdata
