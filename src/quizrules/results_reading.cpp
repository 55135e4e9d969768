/*
 * Turns the stored records of the two results tables into row structs. read_results asks for a
 * shared lock on the folder, opens a read-only kit and passes both tables through the same loop,
 * which is handed a function that fills one struct from the current record. Failures go through a
 * reporter that counts them, and a rise in that count makes the reading of a table fail. The
 * blocks table is read only after the results table has succeeded.
 */
#include "quizrules/results_reading.h"

#include "xbase/folder_lock.h"
#include "xbase/table_kit.h"

namespace quizrules {

namespace {

// Counts the failures the kit reports while passing them on.
class CountingReporter : public xbase::Reporter {
 public:
  explicit CountingReporter(xbase::Reporter& next) : next_(next) {}
  void report(const xbase::KitError& error) override {
    ++failures;
    next_.report(error);
  }
  // Passed on uncounted, so read_table reacts only to what came through report().
  void report_fatal(const xbase::KitError& error) override { next_.report_fatal(error); }
  int failures = 0;

 private:
  xbase::Reporter& next_;
};

// Character fields are padded with blanks to their width, so the padding is taken off here.
std::string text(xbase::TableKit& kit, const char* field) {
  return xbase::strip_trailing_blanks(kit.table_get_text(kit.table_field(field)));
}

int number(xbase::TableKit& kit, const char* field) { return kit.table_get_number(kit.table_field(field)); }

template <typename Row>
bool read_table(xbase::TableKit& kit, CountingReporter& counter, const std::string& path,
                const std::vector<xbase::FieldSpec>& fields, Row (*read_row)(xbase::TableKit&),
                std::vector<Row>* rows) {
  if (!xbase::file_exists(path, kit.file_system())) return true;
  // Both tables share the counter, so later checks compare with this value and not with zero.
  const int before = counter.failures;
  if (kit.table_open(path) <= 0) return false;
  for (const xbase::FieldSpec& f : fields)
    if (!kit.table_has_field(f.name)) kit.table_field(f.name);  // the kit tells which is missing
  if (counter.failures == before) {
    kit.table_set_filter(xbase::record_is_deleted);
    // Stops at the first failure. The row being read at that moment is still pushed, so *rows can
    // hold part of a table when the result is false.
    for (kit.table_top(); !kit.table_eof() && counter.failures == before; kit.table_skip(1))
      rows->push_back(read_row(kit));
  }
  kit.table_close();
  return counter.failures == before;
}

ResultRow read_result_row(xbase::TableKit& kit) {
  ResultRow r;
  r.game = number(kit, "GAME");
  r.date = text(kit, "DATE");
  r.time = text(kit, "TIME");
  r.quiz = text(kit, "QUIZ");
  r.title = text(kit, "TITLE");
  r.player = text(kit, "PLAYER");
  r.player_number = number(kit, "PLAYERNO");
  r.players = number(kit, "PLAYERS");
  r.score = number(kit, "SCORE");
  r.won = number(kit, "WON");
  r.missed = number(kit, "MISSED");
  r.revealed = number(kit, "REVEALED");
  r.bonus = number(kit, "BONUS");
  const std::string finished = text(kit, "FINISHED");
  // Any other content, a blank field included, reads as not finished.
  r.finished = finished == "T" || finished == "t" || finished == "Y" || finished == "y";
  r.place = text(kit, "PLACE");
  return r;
}

BlockRow read_block_row(xbase::TableKit& kit) {
  BlockRow b;
  b.game = number(kit, "GAME");
  b.quiz = text(kit, "QUIZ");
  b.player = text(kit, "PLAYER");
  b.player_number = number(kit, "PLAYERNO");
  b.block = number(kit, "BLOCK");
  b.record = number(kit, "RECORD");
  b.answer = text(kit, "ANSWER");
  // An unknown text leaves b.outcome as it was, which is kNotPlayed from the struct's default.
  outcome_from_text(text(kit, "OUTCOME"), &b.outcome);
  b.clues = number(kit, "CLUES");
  b.points = number(kit, "POINTS");
  return b;
}

}  // namespace

bool read_results(const std::string& folder, xbase::FileSystem& fs, xbase::Reporter& reporter, ResultsData* out) {
  *out = ResultsData{};
  CountingReporter counter(reporter);
  xbase::KitOptions options;
  options.file_system = &fs;
  options.read_only = true;
  xbase::TableKit kit(counter, options);
  xbase::FolderLock lock;
  lock.acquire_shared(folder);
  return read_table(kit, counter, folder + kResultsTableName, results_fields(), read_result_row, &out->results) &&
         read_table(kit, counter, folder + kBlocksTableName, blocks_fields(), read_block_row, &out->blocks);
}

}  // namespace quizrules
