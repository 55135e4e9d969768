// Quizzes whose tables other xBase programs wrote: played like our own, or
// refused once with a message that names what is missing.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness/game_harness.h"
#include "xbase/foreign_dbf.h"
#include "play/game_script.h"

namespace harness {
namespace {

using foreign_dbf::Field;
using foreign_dbf::Layout;
using foreign_dbf::Row;

const std::vector<Field> kDataFields = {{"ID", 'N', 5}, {"NAME1", 'C', 15}, {"NAME2", 'C', 15}, {"SEQUENCE", 'N', 3}};
const std::vector<Field> kClueFields = {{"ID", 'N', 5}, {"CLUE", 'C', 70}};

// A field's value in item k (and its clue line c): the contents of
// numbered_items, SEQUENCE numbered by record so that the first game deals
// record 1 to block 1.
std::string value_of(const std::string& field, int k, int c) {
  char text[40];
  if (field == "ID" || field == "SEQUENCE") return std::to_string(k);
  if (field == "NAME1") {
    std::snprintf(text, sizeof text, "Name %02d", k);
    return text;
  }
  if (field == "NAME2") return "Item";
  if (field == "CLUE") {
    std::snprintf(text, sizeof text, "Clue %d of item %d", c, k);
    return text;
  }
  return "other";
}

// The catalogue of one quiz ROME, and its two tables in the layout given,
// 20 items of 3 clue lines, without indexes (the game builds them).
void write_foreign_quiz(DataDir& dir, const std::vector<Field>& data, const std::vector<Field>& clues,
                        const Layout& layout = {}) {
  dir.write_catalogue({{"Rome", "ROME", 1, 0}});
  std::vector<Row> items, lines;
  for (int k = 1; k <= 20; ++k) {
    Row item;
    for (const Field& f : data) item.values.push_back(value_of(f.name, k, 0));
    items.push_back(item);
    for (int c = 1; c <= 3; ++c) {
      Row line;
      for (const Field& f : clues) line.values.push_back(value_of(f.name, k, c));
      lines.push_back(line);
    }
  }
  dir.write_file("ROME1.DBF", foreign_dbf::table_bytes(data, items, layout));
  dir.write_file("ROME4.DBF", foreign_dbf::table_bytes(clues, lines, layout));
}

// Block 1 won on its first clue line, then the quiz and the program left.
Keys win_block_one() {
  return keys(play_script::start(), Enter, Enter, "Name 01 Item", Enter, Esc, Enter, Esc);
}

TEST(ForeignQuiz, TablesOfOtherProgramsArePlayed) {
  struct Case {
    const char* what;
    std::vector<Field> data, clues;
    bool blank_padded_names;
  };
  const Case cases[] = {
      {"names padded with blanks", kDataFields, kClueFields, true},
      {"a clue field of 300 before the ID", kDataFields, {{"CLUE", 'C', 300}, {"ID", 'N', 5}}, false},
      {"NAME1 of 300",
       {{"ID", 'N', 5}, {"NAME1", 'C', 300}, {"NAME2", 'C', 15}, {"SEQUENCE", 'N', 3}}, kClueFields, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDir dir;
    Layout layout;
    layout.blank_padded_names = c.blank_padded_names;
    write_foreign_quiz(dir, c.data, c.clues, layout);
    GameRun run(dir, win_block_one());
    EXPECT_EQ(run.find_frame("Error Number:"), -1);
    EXPECT_NE(run.find_frame("Clue 1 of item 1"), -1);
    const ScreenView board = run.frame(play_script::last_frame_with(run, "High Score"));
    EXPECT_EQ(board.text(23, 7, 5), "  100");
    EXPECT_EQ(dir.index_faults("ROME1.DBF", "ROME3.NTX"), std::vector<std::string>{});
    EXPECT_EQ(dir.index_faults("ROME4.DBF", "ROME5.NTX"), std::vector<std::string>{});
  }
}

// One message naming the table and the field, no error window of the
// kit, and the menu again.
TEST(ForeignQuiz, ATableWithoutAFieldTheGameNeedsIsRefusedOnce) {
  struct Case {
    const char* what;
    std::vector<Field> data, clues;
    const char* message;
  };
  const Case cases[] = {
      {"no CLUE", kDataFields, {{"ID", 'N', 5}, {"TEXT", 'C', 70}}, "Field CLUE Missing In ROME4.DBF."},
      {"no ID in the clues", kDataFields, {{"NR", 'N', 5}, {"CLUE", 'C', 70}}, "Field ID Missing In ROME4.DBF."},
      {"no NAME2", {{"ID", 'N', 5}, {"NAME1", 'C', 15}, {"SEQUENCE", 'N', 3}}, kClueFields,
       "Field NAME2 Missing In ROME1.DBF."},
      {"no SEQUENCE", {{"ID", 'N', 5}, {"NAME1", 'C', 15}, {"NAME2", 'C', 15}}, kClueFields,
       "Field SEQUENCE Missing In ROME1.DBF."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDir dir;
    write_foreign_quiz(dir, c.data, c.clues);
    GameRun run(dir, keys(Esc, Enter, 'k', Esc));
    EXPECT_EQ(run.find_frame("Error Number:"), -1);
    EXPECT_EQ(run.find_frame("Name Of Player 1"), -1);
    EXPECT_EQ(run.count_frames_with(c.message), 1);
    int row = 0, column = 0;
    ASSERT_TRUE(run.frame_with(c.message).find(c.message, &row, &column));
    // The box's own last lines: an empty one, then the prompt.
    const ScreenView box = run.frame_with(c.message);
    EXPECT_TRUE(box.blank(row + 1, column, row + 1, column + 20));
    EXPECT_EQ(box.text(row + 2, column, 16), "Press Any Key...");
    const ScreenView menu = run.frame(run.frames().size() - 2);
    EXPECT_EQ(menu.text(7, 24, 4), "Rome");
    EXPECT_FALSE(menu.contains(c.message));
    EXPECT_FALSE(dir.exists("ROME3.NTX"));
  }
}

}  // namespace
}  // namespace harness
