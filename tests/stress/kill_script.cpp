/*
 * Builds the keys and the data folder for a run that is to be killed part way, and turns the keys
 * into terminal input. kKillGames sets how many games are typed, and the trials expect 16 study
 * records from each.
 */
#include "stress/kill_script.h"

#include <cstdio>

namespace stress {

harness::Keys kill_run_keys() {
  using namespace harness;
  Keys k = keys(Esc, Enter, "ann", Enter, Enter, Enter, Enter, 'y');
  for (int game = 0; game < kKillGames; ++game) {
    for (int b = 1; b <= 16; ++b) {
      k.add(keys(Enter, Esc, '?'));
      // Blocks 4, 8 and 12 are left with Down and the others with Right; after block 16 there is
      // no move.
      if (b < 16) k.add(b % 4 == 0 ? Down : Right);
    }
    // No points were made: the end of the game waits for no key.
  }
  return k.add(keys(Esc, 'n', Esc));
}

std::string terminal_bytes(const harness::Keys& keys) {
  std::string out;
  for (const harness::ScriptKey& k : keys.list()) {
    switch (k.code) {
      case harness::Enter: out += '\r'; break;
      case harness::Esc: out += '\x1b'; break;
      case harness::Right: out += "\x1b[C"; break;
      case harness::Down: out += "\x1b[B"; break;
      default: out += static_cast<char>(k.code); break;
    }
  }
  return out;
}

void write_kill_folder(harness::DataDir& dir) {
  harness::Quiz quiz;
  quiz.title = "Aaa Rome";
  quiz.file_name = "ROME";
  quiz.items = harness::numbered_items(kKillQuizItems, 3);
  dir.write_quiz(quiz);
  // next_item starts at 0, so another value found after a run shows that the catalogue was written
  // back.
  std::vector<harness::CatalogueRecord> records = {{"Aaa Rome", "ROME", 0, 0, false}};
  for (int i = 2; i <= kKillCatalogueQuizzes; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "Quiz %03d", i);
    records.push_back({title, "ROME", 0, 0, false});
  }
  dir.write_catalogue(records);
}

}  // namespace stress
