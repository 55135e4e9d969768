// The printed study sheet.
#pragma once

#include "state/program_state.h"

void print_study_sheet(ProgramState& s);
// Returns 1 once the printer is ready, 0 after a refused retry or a hang-up.
int16_t check_printer(ProgramState& s);
void print_sheet_heading(ProgramState& s, int player, int16_t& lines_on_page);
