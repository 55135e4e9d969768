// The study table GWSTUDY.DBF of missed blocks.
#pragma once

#include <cstdint>

#include "frame/frame_state.h"
#include "quizdata/quiz_state.h"
#include "study/study_state.h"

namespace study {

// Makes the table anew (behind the "Creating Study File..." window), with
// the chosen quiz's data table selected again afterwards; false when it
// could not be made.
bool create_study_table(xbase::TableKit& kit, screen::WindowKit& wk, const frame::FrameState& frame,
                        const quizdata::QuizTables& quiz, StudyTable& study);
// Records that `player` missed the item at `record_number` of the quiz data
// table; true when it was not recorded before.
bool record_missed_block(xbase::TableKit& kit, const quizdata::QuizTables& quiz, const StudyTable& study,
                         int16_t player, int32_t record_number);

}  // namespace study
