// The study table GWSTUDY.DBF: one record per player and missed item, made
// anew for every quiz played with the study sheet on. It lies in the
// current folder, not with the quiz files.
#include "study/study_table.h"

#include <cstdio>

namespace {

constexpr const char* kStudyTablePath = "GWSTUDY.DBF";
constexpr const char* kStudyIndexPath = "GWSTUDY";
constexpr const char* kStudyIndexFile = "GWSTUDY.NTX";
constexpr const char* kStudyKey = "STR(PLAYER,1)+STR(RECORD,4)";

}  // namespace

void create_study_table(ProgramState& s) {
  screen::WindowKit& wk = s.wk;
  xbase::TableKit& kit = s.kit;
  StudyTable& study = s.study;

  wk.window_activate(s.windows.indexing_window);
  wk.window_write_centred(1, "Creating Study File...");
  // On the terminal before the work starts, as "Indexing..." is.
  s.console.present();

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
  if (table <= 0) {
    s.game.study_sheet_on = 0;
  } else {
    kit.table_select(table);
    study.study_table = table;
    study.player_field = kit.table_field("PLAYER");
    study.record_field = kit.table_field("RECORD");
    kit.index_create(kStudyIndexPath, kStudyKey);
  }
  kit.table_select(s.quiz.quiz_data_table);

  wk.window_deactivate(s.windows.indexing_window);
}

void record_missed_block(ProgramState& s) {
  xbase::TableKit& kit = s.kit;
  const StudyTable& study = s.study;
  GameState& g = s.game;
  if (study.study_table <= 0 || g.cursor_block < 1 || g.cursor_block > kBoardBlocks) return;
  const int32_t record_number = g.blocks[g.cursor_block].record_number;

  kit.table_select(study.study_table);
  // The key as the index stores it: the player's digit, then the record
  // number right-aligned in four characters.
  char key[16];
  std::snprintf(key, sizeof key, "%d%4d", g.current_player, static_cast<int16_t>(record_number));
  if (kit.table_seek_text(key) != xbase::kSeekFound) {
    ++g.study_records_added;
    kit.table_blank_record();
    kit.table_put_number(study.player_field, g.current_player);
    kit.table_put_number(study.record_field, record_number);
    kit.table_append();
  }
  kit.table_select(s.quiz.quiz_data_table);
}
