/*
 * Defines the layout of the two results tables and appends the outcome of a game to them.
 * append_game_result has open_results_table open or create each table and put its indexes in
 * order, then writes one record per player and one per block under a common game number. That
 * number is derived from the last record, and no lock is taken here, so the caller must hold the
 * folder's lock for the whole call. Failures of the kit go to its reporter.
 */
#include "quizrules/results_tables.h"

#include <cstdio>

#include "xbase/key_expression.h"
#include "xbase/kit_errors.h"
#include "xbase/ntx_index.h"

namespace quizrules {

namespace {

std::vector<ResultsIndex> as_list(const ResultsIndex* first, size_t count) {
  return std::vector<ResultsIndex>(first, first + count);
}

// True when the index holds the entry of the table's last record. Appends
// go one at a time under the folder's lock, record first and index after,
// so a program cut off in between leaves exactly that entry missing.
bool index_has_last_record(xbase::TableKit& kit, xbase::IndexHandle index) {
  const int32_t last = kit.table_record_count();
  // An empty table has no entry that could be missing.
  if (last <= 0) return true;
  const xbase::NtxIndex* ntx = kit.index_file(index);
  if (ntx == nullptr) return false;
  // Moves the table to its last record, because the key is evaluated from the record buffer. The
  // table to check must be the selected one.
  kit.table_go(last);
  const std::string key = ntx->expression().evaluate(kit.record_buffer());
  xbase::NtxCursor cursor;
  bool found = false;
  // Looks for the key together with the record number, so another record with an equal key does
  // not pass for this one. A search that fails counts as a missing entry and leads to a new index.
  if (!ntx->find(key, static_cast<uint32_t>(last), &cursor, &found).is_ok()) return false;
  return found;
}

std::string date_text(const xbase::DbfDate& d) {
  char text[16];
  // The remainders keep the parts to four, two and two digits, which fills the eight characters of
  // the DATE field.
  std::snprintf(text, sizeof text, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
  return text;
}

void append_player(xbase::TableKit& kit, int32_t game_number, const GameResult& game, const PlayerResult& p) {
  // The buffer is blanked first so that no value of the player before carries over; the record
  // reaches the table only with table_append at the end.
  kit.table_blank_record();
  kit.table_put_number(kit.table_field("GAME"), game_number);
  kit.table_put_text(kit.table_field("DATE"), date_text(game.date));
  kit.table_put_text(kit.table_field("TIME"), game.time);
  kit.table_put_text(kit.table_field("QUIZ"), game.quiz);
  kit.table_put_text(kit.table_field("TITLE"), game.title);
  kit.table_put_text(kit.table_field("PLAYER"), p.name);
  kit.table_put_number(kit.table_field("PLAYERNO"), p.number);
  kit.table_put_number(kit.table_field("PLAYERS"), static_cast<int32_t>(game.players.size()));
  kit.table_put_number(kit.table_field("SCORE"), p.score);
  kit.table_put_number(kit.table_field("WON"), p.won);
  kit.table_put_number(kit.table_field("MISSED"), p.missed);
  kit.table_put_number(kit.table_field("REVEALED"), p.revealed);
  kit.table_put_number(kit.table_field("BONUS"), p.bonus);
  kit.table_put_text(kit.table_field("FINISHED"), game.finished ? "T" : "F");
  kit.table_put_text(kit.table_field("PLACE"), game.place);
  kit.table_append();
}

void append_block(xbase::TableKit& kit, int32_t game_number, const GameResult& game, const PlayerResult& p,
                  const BlockResult& b) {
  // Quiz and player are repeated in each block record, so items can be counted without the results
  // table. GAME and PLAYERNO together lead back to the player's result record.
  kit.table_blank_record();
  kit.table_put_number(kit.table_field("GAME"), game_number);
  kit.table_put_text(kit.table_field("QUIZ"), game.quiz);
  kit.table_put_text(kit.table_field("PLAYER"), p.name);
  kit.table_put_number(kit.table_field("PLAYERNO"), p.number);
  kit.table_put_number(kit.table_field("BLOCK"), b.block);
  kit.table_put_number(kit.table_field("RECORD"), b.record);
  kit.table_put_text(kit.table_field("ANSWER"), b.answer);
  kit.table_put_text(kit.table_field("OUTCOME"), outcome_text(b.outcome));
  kit.table_put_number(kit.table_field("CLUES"), b.clues);
  kit.table_put_number(kit.table_field("POINTS"), b.points);
  kit.table_append();
}

void close_table(xbase::TableKit& kit, xbase::TableHandle table) {
  // table_close takes no handle and works on the selected table, so the right one is selected
  // first.
  kit.table_select(table);
  kit.table_close();
}

}  // namespace

// These words are stored in the OUTCOME field and read back by outcome_from_text, so changing one
// makes existing records unreadable to it. The longest, "not played", just fills the field's ten
// characters.
const char* outcome_text(BlockOutcome outcome) {
  switch (outcome) {
    case BlockOutcome::kWon:
      return "won";
    case BlockOutcome::kMissed:
      return "missed";
    case BlockOutcome::kRevealed:
      return "revealed";
    case BlockOutcome::kNotPlayed:
      break;
  }
  return "not played";
}

bool outcome_from_text(const std::string& text, BlockOutcome* outcome) {
  std::string t = xbase::strip_trailing_blanks(text);
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Compares with the words outcome_text gives, so the two directions cannot drift apart. An
  // unknown text leaves *outcome untouched.
  for (BlockOutcome o : {BlockOutcome::kWon, BlockOutcome::kMissed, BlockOutcome::kRevealed, BlockOutcome::kNotPlayed})
    if (t == outcome_text(o)) {
      *outcome = o;
      return true;
    }
  return false;
}

const std::vector<xbase::FieldSpec>& results_fields() {
  // The widths limit the values: one digit allows at most 9 for PLAYERNO and PLAYERS, and the five
  // places of SCORE hold up to 99999, or -9999 with the sign. Built once, so the returned
  // reference stays valid.
  static const std::vector<xbase::FieldSpec> fields = {
      {"GAME", 'N', 8, 0},     {"DATE", 'D', 8, 0},     {"TIME", 'C', 8, 0},    {"QUIZ", 'C', 8, 0},
      {"TITLE", 'C', 30, 0},   {"PLAYER", 'C', 10, 0},  {"PLAYERNO", 'N', 1, 0}, {"PLAYERS", 'N', 1, 0},
      {"SCORE", 'N', 5, 0},    {"WON", 'N', 2, 0},      {"MISSED", 'N', 2, 0},  {"REVEALED", 'N', 2, 0},
      {"BONUS", 'N', 4, 0},    {"FINISHED", 'L', 1, 0}, {"PLACE", 'C', 8, 0},
  };
  return fields;
}

const std::vector<xbase::FieldSpec>& blocks_fields() {
  static const std::vector<xbase::FieldSpec> fields = {
      {"GAME", 'N', 8, 0},   {"QUIZ", 'C', 8, 0},    {"PLAYER", 'C', 10, 0}, {"PLAYERNO", 'N', 1, 0},
      {"BLOCK", 'N', 2, 0},  {"RECORD", 'N', 5, 0},  {"ANSWER", 'C', 31, 0}, {"OUTCOME", 'C', 10, 0},
      {"CLUES", 'N', 2, 0},  {"POINTS", 'N', 4, 0},
  };
  return fields;
}

bool results_are_off(const std::string& folder, xbase::FileSystem& fs) {
  // Only the presence of the file matters; its content is not read.
  return xbase::file_exists(folder + kResultsOffName, fs);
}

// Gives a handle above 0 with the table open, or 0 or less when it cannot be used. A failed index
// does not change the result; it shows only in the kit's reporter.
xbase::TableHandle open_results_table(xbase::TableKit& kit, const std::string& path,
                                      const std::vector<xbase::FieldSpec>& fields,
                                      const std::vector<ResultsIndex>& indexes, const std::string& folder) {
  xbase::FileSystem& fs = kit.file_system();
  if (xbase::file_exists(path, fs)) {
    const xbase::TableHandle table = kit.table_open(path);
    if (table <= 0) return table;
    // A table of another layout under the name is left alone, told once.
    for (const xbase::FieldSpec& field : fields) {
      // Fields are matched by name alone, so a difference in type or width is not noticed here.
      if (kit.table_has_field(field.name)) continue;
      kit.reporter().report(xbase::KitError{xbase::kErrorNoField, xbase::kit_error_text(xbase::kErrorNoField),
                                            {path, "Field: " + field.name}});
      kit.table_close();
      return -1;
    }
    for (const ResultsIndex& index : indexes) {
      const std::string index_path = folder + index.file_name;
      bool sound = false;
      // Tested first so that the kit is not asked to open an index that does not exist.
      if (xbase::index_exists(index_path, fs)) {
        const xbase::IndexHandle h = kit.index_open(index_path);
        sound = h > 0 && index_has_last_record(kit, h);
      }
      // A missing index, one that does not open and one that lacks the last record are all mended
      // the same way, by building it from the table.
      if (!sound) kit.index_create(index_path, index.key);
    }
    return table;
  }
  const xbase::TableHandle table = kit.table_create(path, fields);
  if (table <= 0) return table;
  for (const ResultsIndex& index : indexes) kit.index_create(folder + index.file_name, index.key);
  return table;
}

// Returns the number given to the game, or 0 when the results table cannot be opened, in which
// case no blocks are written either. A failure at the blocks table still returns the number.
int32_t append_game_result(xbase::TableKit& kit, const std::string& folder, const GameResult& game) {
  // Remembered because opening the results tables changes the selection; the caller's table is
  // selected again at the end.
  const xbase::TableHandle before = kit.table_selected();
  int32_t game_number = 0;

  const xbase::TableHandle results =
      open_results_table(kit, folder + kResultsTableName, results_fields(),
                         as_list(kResultsIndexes, std::size(kResultsIndexes)), folder);
  if (results > 0) {
    // The game number follows the last one given, whoever gave it.
    const int32_t count = kit.table_record_count();
    if (count > 0) {
      kit.table_go(count);
      game_number = kit.table_get_number(kit.table_field("GAME"));
    }
    // After a last record with GAME 41 the new number is 42. An empty table gives 1, and so does a
    // negative number.
    game_number = (game_number < 0 ? 0 : game_number) + 1;
    // The players share one number and are told apart by PLAYERNO. A game without players adds no
    // record, so its number is given again next time.
    for (const PlayerResult& p : game.players) append_player(kit, game_number, game, p);
    close_table(kit, results);

    const xbase::TableHandle blocks =
        open_results_table(kit, folder + kBlocksTableName, blocks_fields(),
                           as_list(kBlocksIndexes, std::size(kBlocksIndexes)), folder);
    if (blocks > 0) {
      // Written after the result records, so a run cut off in between leaves results without
      // blocks rather than blocks without a result.
      for (const PlayerResult& p : game.players)
        for (const BlockResult& b : p.blocks) append_block(kit, game_number, game, p, b);
      close_table(kit, blocks);
    }
  }
  if (before > 0) kit.table_select(before);
  return game_number;
}

}  // namespace quizrules
