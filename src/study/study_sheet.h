// The printed study sheet.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/frame_state.h"
#include "platform/printer/printer.h"
#include "quizdata/quiz_state.h"
#include "study/study_state.h"

namespace study {

// Whose sheets are printed: the quiz's title and the players' names
// (entries 1 and 2).
struct SheetHeading {
  std::string quiz_title;
  std::array<std::string, 3> player_names;
};

// Asks whether to print, then prints a sheet for each player of the study
// table, with the chosen quiz's items read from its tables.
void print_study_sheet(xbase::TableKit& kit, screen::WindowKit& wk, printer::Printer& printer,
                       const frame::ColourScheme& colours, const quizdata::QuizTables& quiz, const StudyTable& study,
                       const SheetHeading& heading);
int16_t check_printer(screen::WindowKit& wk, printer::Printer& printer, const frame::ColourScheme& colours);
void print_sheet_heading(printer::Printer& printer, const SheetHeading& heading, int player,
                         int16_t& lines_on_page);

}  // namespace study
