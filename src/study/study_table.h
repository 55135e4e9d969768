// The study table GWSTUDY.DBF of missed blocks.
#pragma once

#include "state/program_state.h"

void create_study_table(ProgramState& s);
void record_missed_block(ProgramState& s);
