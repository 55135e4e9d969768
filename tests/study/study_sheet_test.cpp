// The study sheet: the printed bytes of whole quizzes against expected
// files, and the prompts, the printer status and a failing printer on a
// small stage.
#include "study/study_sheet.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>

#include "harness/game_harness.h"
#include "play/game_script.h"
#include "play/play_fixture.h"
#include "quizdata/catalogue.h"
#include "study/study_table.h"

namespace {

using namespace harness;
using play_script::item;
using play_script::lines;
using play_script::Options;
using play_script::start;
using play_script::Turns;

// A file that cannot be read fails the test here with its path, and the empty string returned then
// makes the caller's comparison fail as well.
std::string expected_file(const std::string& name) {
  const std::string path = std::string(GRIDWIT_SOURCE_DIR) + "/tests/study/expected/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sheet with each line shown apart, so that a failure names the line.
std::vector<std::string> sheet_lines(const std::string& bytes) {
  // A line keeps its newline, and a form feed ends a line too: "a\nb\f" becomes "a\n", "b<FF>" and
  // a last empty string. That last element lets a missing final line end show up as a difference.
  std::vector<std::string> out(1);
  for (char c : bytes) {
    out.back() += c == '\f' ? std::string("<FF>") : std::string(1, c);
    if (c == '\n' || c == '\f') out.emplace_back();
  }
  return out;
}

// Plays the script, Esc on the board, Enter on "Print Study Sheet?:", and
// returns what was printed.
std::string print_after(const Quiz& quiz, const Options& o, const Turns& turns, Keys after_esc = {}) {
  // after_esc goes between the Esc that leaves the board and the Enter that answers the prompt.
  // The quiz below in which blocks are won passes one more Enter there; the quizzes with misses
  // alone need none.
  DataDir dir;
  dir.write({quiz});
  GameRun run(dir, keys(start(o), turns.keys(), Esc, after_esc, Enter, Esc));
  EXPECT_GE(run.find_frame("Print Study Sheet?:"), 0);
  return run.printer().bytes();
}

TEST(StudySheet, TwoPlayers) {
  // Block 3 has no clue lines; the second clue record of item 1 is deleted:
  // the board shows two lines, the sheet prints all three.
  auto items = play_script::filled({
      item(11, "Julius", "Caesar", {"Crossed the Rubicon", "Dictator for life", "Killed on the Ides of March"}),
      item(12, "Nero", "", {"Fiddled while Rome burned"}),
      item(13, "Marcus", "Aurelius", {}),
  });
  auto quiz = play_script::quiz("Roman Emperors", items);
  quiz.clue_width = 40;
  DataDir dir;
  dir.write({quiz});
  dir.mark_deleted("QUIZ4.DBF", 2);

  Options o;
  o.name2 = "bob";
  o.study_sheet = 'Y';
  Turns t(items);
  // Missed out of record order; the sheets list records in ascending order.
  t.miss(3).miss(1).miss(2).miss(3).miss(1).esc();
  GameRun run(dir, keys(start(o), t.keys(), Enter, Esc));
  EXPECT_EQ(sheet_lines(run.printer().bytes()), sheet_lines(expected_file("two_players.prn")));
  // The sheets of both players go to the printer as one run, not as one run for each player.
  EXPECT_EQ(run.printer().runs(), 1);
  // The board showed the two live lines of item 1.
  EXPECT_EQ(run.find_frame("Dictator for life"), -1);
}

// With 50 and 55 clue lines a page fills up while an item's lines are still being printed. Block 2
// is missed before block 1, so the order of play differs from the record order that the sheet
// follows.
TEST(StudySheet, PageBreakInsideAnItem) {
  auto items = play_script::filled({
      item(1, "First", "Item", lines(50, "the first item")),
      item(2, "Second", "Item", lines(55, "the second item")),
  });
  auto quiz = play_script::quiz("Long Clues", items);
  quiz.clue_width = 30;
  Options o;
  o.study_sheet = 'Y';
  Turns t(items);
  t.miss(2).miss(1);
  EXPECT_EQ(sheet_lines(print_after(quiz, o, t)), sheet_lines(expected_file("page_break.prn")));
}

// Numbers go by item and not by clue lines: Alpha has none but still takes number 1, so Beta's two
// clues stand under number 2.
TEST(StudySheet, AnItemWithoutClueLinesUsesUpANumber) {
  auto items = play_script::filled({
      item(1, "Alpha", "", {}),
      item(2, "Beta", "Two", {"Beta clue one", "Beta clue two"}),
  });
  Options o;
  o.study_sheet = 'Y';
  Turns t(items);
  t.miss(2).miss(1);
  EXPECT_EQ(sheet_lines(print_after(play_script::quiz("Gaps", items), o, t)),
            sheet_lines(expected_file("no_clue_lines.prn")));
}

// The title has 30 characters and the name 10. In the 76 columns of the heading, "Gridwit Study
// Sheet - " takes 22, so 76 - 22 - 30 - 10 = 14 blanks are left between title and name.
TEST(StudySheet, ThirtyCharacterTitleAndTenCharacterName) {
  auto items = play_script::filled({item(1, "Suetonius", "Tranquillus", {"Wrote about the emperors"})});
  Options o;
  o.name1 = "maximilian";
  o.study_sheet = 'Y';
  Turns t(items);
  t.miss(1);
  EXPECT_EQ(sheet_lines(print_after(play_script::quiz("The Lives Of The Twelve Caesar", items), o, t)),
            sheet_lines(expected_file("long_title.prn")));
}

// Blocks 5 and 4 are both missed by Bob, and the first player misses none. A sheet ends with a
// form feed, so the single one counted at the end shows that nothing was printed for the first
// player.
TEST(StudySheet, OnlyThePlayerWhoMissedGetsASheet) {
  auto items = play_script::filled({});
  Options o;
  o.name2 = "bob";
  o.study_sheet = 'Y';
  Turns t(items);
  t.win(1).miss(5).win(2).miss(4);
  const std::string bytes = print_after(play_script::quiz("Rome", items), o, t, keys(Enter));
  EXPECT_EQ(bytes.substr(0, 6), "\n\n    ");
  // The heading begins after two newlines and four blanks, 6 bytes, and the name ends flush with
  // its 76th column. A name of three letters therefore starts at byte 6 + 76 - 3 = 79, and the
  // newline is byte 82.
  EXPECT_EQ(bytes.substr(6 + 76 - 3, 4), "Bob\n");
  EXPECT_NE(bytes.find("    1.) Line 01 of Name 04"), std::string::npos);
  EXPECT_NE(bytes.find("    2.) Line 01 of Name 05"), std::string::npos);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 1);
}

// The heading keeps its full width without a name: "Gridwit Study Sheet - Rome" is 26 characters
// and 50 blanks bring it to 76. The name that was entered, Bob, must not slip into the place of
// the missing one.
TEST(StudySheet, OnlyTheSecondNameEnteredHeadsTheSheetWithBlanks) {
  auto items = play_script::filled({});
  Options o;
  o.name1 = "";
  o.name2 = "bob";
  o.study_sheet = 'Y';
  Turns t(items);
  t.miss(1);
  const std::string bytes = print_after(play_script::quiz("Rome", items), o, t);
  EXPECT_EQ(bytes.substr(0, 2 + 4 + 76 + 1),
            "\n\n    " + std::string("Gridwit Study Sheet - Rome") + std::string(50, ' ') + "\n");
}

// The answer to "Print Study Sheet?:" is the value left in the field.
TEST(StudySheet, PrintPromptAnswers) {
  auto items = play_script::filled({});
  struct Case {
    Keys answer;
    bool printed;
  };
  // The field opens with a Y, so keys that merely leave it (Enter, Esc, F1) print. A small letter
  // counts like its capital, and Right does not confirm the Y: an N typed after it still declines.
  const Case cases[] = {
      {keys(Enter), true}, {keys(Esc), true}, {keys(F1), true}, {keys('y'), true},
      {keys('N'), false},  {keys('n'), false}, {keys(Right, 'N'), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    DataDir dir;
    dir.write({play_script::quiz("Rome", items)});
    Options o;
    o.study_sheet = 'Y';
    Turns t(items);
    t.miss(1).esc();
    GameRun run(dir, keys(start(o), t.keys(), cases[i].answer, Esc));
    EXPECT_EQ(!run.printer().bytes().empty(), cases[i].printed) << "case " << i;
    const ScreenView prompt = run.frame_with("Print Study Sheet?:");
    EXPECT_EQ(prompt.text(10, 23, 19), "Print Study Sheet?:");
    EXPECT_EQ(prompt.ch(10, 43), 'Y');
    EXPECT_EQ(prompt.attr(10, 43), 0x1E);
    // The corners pin the window to rows 8 to 12 and columns 21 to 45. The question starts at
    // column 23 and is 19 long, so the answer field stands one blank further on, at 23 + 19 + 1 =
    // 43, two columns before the right edge.
    EXPECT_EQ(prompt.ch(8, 21), 0xDA);
    EXPECT_EQ(prompt.ch(12, 45), 0xD9);
    EXPECT_EQ(prompt.attr(9, 22), 0x30);
  }
}

// Revealing or winning a block records no miss, so even with the option on the prompt is passed
// over and the printer is not started. That is why the script has no key for the prompt.
TEST(StudySheet, NoSheetWithoutMisses) {
  DataDir dir;
  auto items = play_script::filled({});
  dir.write({play_script::quiz("Rome", items)});
  Options o;
  o.study_sheet = 'Y';
  Turns t(items);
  t.reveal(1).win(2).esc().key(keys(Enter));
  GameRun run(dir, keys(start(o), t.keys(), Esc));
  EXPECT_EQ(run.find_frame("Print Study Sheet?:"), -1);
  EXPECT_EQ(run.printer().runs(), 0);
}

// ------------------------------------------------------------- on a stage

// A printer whose status answers come from a list (the last one repeats).
class ListedStatusPrinter : public printer::MemoryPrinter {
 public:
  // The list must hold at least one status: status() reads the front without looking whether there
  // is one, and leaves the last in place so that the front stays valid however often it is asked.
  explicit ListedStatusPrinter(std::deque<uint8_t> statuses) : statuses_(std::move(statuses)) {}
  uint8_t status() override {
    ++asked_;
    const uint8_t s = statuses_.front();
    if (statuses_.size() > 1) statuses_.pop_front();
    return s;
  }
  int asked() const { return asked_; }

 private:
  std::deque<uint8_t> statuses_;
  int asked_ = 0;
};

// The stage with a quiz's tables open and a study table of misses, as the
// end of a quiz finds them.
class SheetStage {
 public:
  // The program under test is `s`, not stage.s: it shares the stage's kit, wk and console but
  // takes the test's own printer, so the colours and windows have to be copied over from stage.s.
  explicit SheetStage(printer::Printer& printer) : s(stage.kit, stage.wk, stage.console, printer) {
    s.frame.colours = stage.s.frame.colours;
    s.frame.windows = stage.s.frame.windows;
    items = play_script::filled({item(1, "Julius", "Caesar", {"One", "Two"})});
    dir.write({play_script::quiz("Rome", items)});
    s.data.quizzes.quiz_titles[0] = "Rome";
    s.data.quizzes.chosen_quiz = 0;
    s.game.player_name[1] = "Ann";
    xbase::TableKit& kit = s.kit;
    // table_field names no table and works on the selected one, so the lookups must follow the
    // opening of their own table; "ID" is looked up in both. The quiz data table is opened last
    // and so is the one selected when the study table is made.
    s.data.quiz.clue_table = kit.table_open(dir.path("QUIZ4.DBF"));
    kit.index_open(dir.path("QUIZ5.NTX"));
    s.data.quiz.clue_field = kit.table_field("CLUE");
    s.data.quiz.clue_id_field = kit.table_field("ID");
    s.data.quiz.quiz_data_table = kit.table_open(dir.path("QUIZ1.DBF"));
    s.data.quiz.item_id_field = kit.table_field("ID");
    s.data.quiz.name1_field = kit.table_field("NAME1");
    s.data.quiz.name2_field = kit.table_field("NAME2");
    stage.wk.window_activate(s.frame.windows.main_window);
    study::create_study_table(s.kit, s.wk, s.frame, s.data.quiz, s.study);
    // One miss, player 1 on record 1, gives the sheet something to print; without it the prompt
    // would not come up.
    study::record_missed_block(s.kit, s.data.quiz, s.study, 1, 1);
  }

  // The order of these members counts: `s` is constructed from parts of `stage` and must come
  // after it, and `folder` comes first so that it outlives everything that works with files.
  play_test::ScratchFolder folder;
  play_test::Stage stage;
  DataDir dir;
  std::vector<Item> items;
  app::Program s;
};

// The sheet as the end of a quiz prints it.
void print_sheet(app::Program& s) {
  study::print_study_sheet(s.kit, s.wk, s.printer, s.frame.colours, s.data.quiz, s.study,
                           {chosen_title(s.data.quizzes), s.game.player_name});
}

int16_t check_printer(app::Program& s) { return study::check_printer(s.wk, s.printer, s.frame.colours); }

TEST(CheckPrinter, StatusByte) {
  struct Case {
    std::deque<uint8_t> statuses;
    Keys answers;  // to "Printer Not Ready, Retry?"
    int16_t result;
    int asked;
  };
  // Only 0x08 and 0xC8 bring up the prompt here; 0x09 also has bit 3 set and yet counts as ready,
  // so that bit alone does not decide. Each Y asks for the status once more: 0x08 with Enter, 0xC8
  // with Y and then 0x90 make three questions and a result of 1.
  const Case cases[] = {
      {{0x90}, {}, 1, 1},
      {{0x30}, {}, 1, 1},  // out of paper and selected counts as ready
      {{0x00}, {}, 1, 1},
      {{0x09}, {}, 1, 1},
      {{0x08}, keys('N'), 0, 1},
      {{0xC8}, keys(Enter, 'N'), 0, 2},
      {{0x08, 0xC8, 0x90}, keys(Enter, 'Y'), 1, 3},
      {{0x08, 0x90}, keys(Esc), 1, 2},  // Esc leaves the Y standing
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ListedStatusPrinter printer(c.statuses);
    play_test::Stage stage;
    app::Program s(stage.kit, stage.wk, stage.console, printer);
    s.frame.colours = stage.s.frame.colours;
    for (const ScriptKey& k : c.answers.list()) stage.console.add_key(k.code);
    stage.wk.window_activate(stage.s.frame.windows.main_window);
    const console::CellGrid before = stage.grid();
    EXPECT_EQ(check_printer(s), c.result) << "case " << i;
    EXPECT_EQ(printer.asked(), c.asked) << "case " << i;
    // A key left over would mean that the prompt came up fewer times than the case expects, even
    // where result and count agree.
    EXPECT_EQ(stage.console.keys_left(), 0u) << "case " << i;
    EXPECT_EQ(stage.grid().cells, before.cells) << "case " << i;
  }
}

// The look is taken from the last frame shown, since the window is gone from the grid once
// check_printer returns. The longer question widens the window: 23 + 25 + 1 = 49 for the answer
// field, and the right edge again two columns on, at 51.
TEST(CheckPrinter, RetryPrompt) {
  ListedStatusPrinter printer({0x08});
  play_test::Stage stage;
  app::Program s(stage.kit, stage.wk, stage.console, printer);
  s.frame.colours = stage.s.frame.colours;
  stage.console.add_key('N');
  check_printer(s);
  const console::CellGrid& shown = stage.last_frame();
  EXPECT_EQ(play_test::Stage::text_of(shown, 10, 23, 25), "Printer Not Ready, Retry?");
  EXPECT_EQ(shown.cells[10][49].ch, 'Y');
  EXPECT_EQ(shown.cells[10][49].attr, 0x1E);
  EXPECT_EQ(shown.cells[8][21].ch, 0xDA);
  EXPECT_EQ(shown.cells[12][51].ch, 0xD9);
  EXPECT_EQ(shown.cells[11][50].attr, 0x30);
}

// The printer is asked for its status only after the Y to printing, hence the order of the two
// keys. Declining the retry gives up the whole sheet before a printer run begins.
TEST(StudySheetStage, DeclinedRetryPrintsNothing) {
  ListedStatusPrinter printer({0x08});
  SheetStage st(printer);
  st.stage.console.add_key(Enter);  // print: yes
  st.stage.console.add_key('N');    // retry: no
  print_sheet(st.s);
  EXPECT_EQ(printer.bytes(), "");
  EXPECT_EQ(printer.runs(), 0);
}

// The status 0x08 brings the retry prompt, Y asks again, and 0x90 lets the sheet through. Printing
// reads other tables on its way, so it has to hand back both the screen and the selected quiz data
// table.
TEST(StudySheetStage, PrintsOnceThePrinterIsReady) {
  ListedStatusPrinter printer({0x08, 0x90});
  SheetStage st(printer);
  st.stage.console.add_key(Enter);
  st.stage.console.add_key('Y');
  const console::CellGrid before = st.stage.grid();
  print_sheet(st.s);
  EXPECT_NE(printer.bytes().find("    1.) One"), std::string::npos);
  EXPECT_EQ(printer.runs(), 1);
  EXPECT_EQ(st.stage.grid().cells, before.cells);
  EXPECT_EQ(st.s.kit.table_selected(), st.s.data.quiz.quiz_data_table);
}

TEST(StudySheetStage, APrinterErrorIsReportedAndTheGameGoesOn) {
  printer::MemoryPrinter printer;
  printer.fail_with("lp: exit status 1");
  SheetStage st(printer);
  st.stage.console.add_key(Enter);
  st.stage.console.add_key(Esc);  // the message box
  const console::CellGrid before = st.stage.grid();
  print_sheet(st.s);
  const console::CellGrid& box = st.stage.last_frame();
  // The message, an empty line, then "Press Any Key...", as in every box.
  int message_row = -1, key_row = -1;
  size_t message_column = 0;
  // The box is found by its text, so its place on the screen is left open; only the distance
  // between its lines is checked.
  for (int r = 0; r < 25; ++r) {
    const std::string row = play_test::Stage::text_of(box, r, 0, 80);
    if (row.find("Printer Error - Study Sheet Not Printed.") != std::string::npos) {
      message_row = r;
      message_column = row.find("Printer Error");
    }
    if (row.find("Press Any Key...") != std::string::npos) key_row = r;
  }
  ASSERT_NE(message_row, -1);
  EXPECT_EQ(key_row, message_row + 2);
  // The message is 40 characters long, so this looks at exactly the columns below it.
  EXPECT_EQ(play_test::Stage::text_of(box, message_row + 1, static_cast<int>(message_column), 40),
            std::string(40, ' '));
  EXPECT_EQ(st.stage.console.keys_left(), 0u);
  EXPECT_EQ(st.stage.grid().cells, before.cells);
}

// After a hang-up the Y standing in a prompt is nobody's answer: nothing is
// printed and the retry prompt does not come back for ever.
TEST(StudySheetStage, HangUpPrintsNothing) {
  for (uint8_t status : {uint8_t{0x90}, uint8_t{0x08}}) {
    ListedStatusPrinter printer({status});
    SheetStage st(printer);
    st.stage.console.hang_up_at(0);
    print_sheet(st.s);
    EXPECT_EQ(printer.bytes(), "");
    app::Program& s = st.s;
    // Called directly, a ready printer still gives 1 after the hang-up, so it is the print prompt
    // in print_study_sheet that has to stop the sheet. With 0x08 the retry prompt itself must
    // count as declined, because the status never changes.
    EXPECT_EQ(check_printer(s), status == 0x90 ? 1 : 0);
  }
}

}  // namespace
