// The study table GWSTUDY.DBF: one record per player and missed item, made
// anew for every quiz played with the study sheet on. It lies in the
// current folder, not with the quiz files.
#include "study/study_table.h"

#include <cstdio>

namespace study {
namespace {

constexpr const char* kStudyTablePath = "GWSTUDY.DBF";
constexpr const char* kStudyIndexPath = "GWSTUDY";
constexpr const char* kStudyIndexFile = "GWSTUDY.NTX";
constexpr const char* kStudyKey = "STR(PLAYER,1)+STR(RECORD,4)";

}  // namespace

bool create_study_table(xbase::TableKit& kit, screen::WindowKit& wk, const frame::FrameState& frame,
                        const quizdata::QuizTables& quiz, StudyTable& study) {
  wk.window_activate(frame.windows.indexing_window);
  wk.window_write_centred(1, "Creating Study File...");
  // On the terminal before the work starts, as "Indexing..." is.
  wk.console().present();

  // Every quiz starts with an empty table: the one of an earlier quiz is
  // closed, and the kit makes an existing file anew.
  if (study.study_table > 0) {
    kit.table_select(study.study_table);
    kit.table_close();
    study = StudyTable{};
  }

  // The old index would name records the new table lacks: it is emptied,
  // under its own name, before the table is made anew, so that a creation
  // cut short leaves no index rather than a wrong one.
  kit.index_discard(kStudyIndexFile);

  const xbase::TableHandle table = kit.table_create(
      kStudyTablePath, {{"PLAYER", 'N', 1, 0}, {"RECORD", 'N', 4, 0}});
  if (table > 0) {
    kit.table_select(table);
    study.study_table = table;
    study.player_field = kit.table_field("PLAYER");
    study.record_field = kit.table_field("RECORD");
    kit.index_create(kStudyIndexPath, kStudyKey);
  }
  kit.table_select(quiz.quiz_data_table);

  wk.window_deactivate(frame.windows.indexing_window);
  return table > 0;
}

bool record_missed_block(xbase::TableKit& kit, const quizdata::QuizTables& quiz, const StudyTable& study,
                         int16_t player, int32_t record_number) {
  if (study.study_table <= 0) return false;

  kit.table_select(study.study_table);
  // The key as the index stores it: the player's digit, then the record
  // number right-aligned in four characters.
  char key[16];
  std::snprintf(key, sizeof key, "%d%4d", player, static_cast<int16_t>(record_number));
  const bool added = kit.table_seek_text(key) != xbase::kSeekFound;
  if (added) {
    kit.table_blank_record();
    kit.table_put_number(study.player_field, player);
    kit.table_put_number(study.record_field, record_number);
    kit.table_append();
  }
  kit.table_select(quiz.quiz_data_table);
  return added;
}

}  // namespace study
