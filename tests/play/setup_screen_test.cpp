/*
 * Drives run_setup_screen with scripted keys on a colour and a mono display and checks its layout,
 * the values it leaves in the game state, its return value and the screen beneath it. The fixture
 * enters a scratch folder, builds a stage and fills the main window with a known pattern; each
 * test then queues keys, runs the screen and reads recorded frames or the state. Names, options
 * and the window contents carry over between runs on one stage, and some tests rely on that while
 * the table-driven one resets the state. Study table files are looked for in the scratch folder.
 */
#include "play/setup_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "play/play_fixture.h"
#include "platform/console/keys.h"

namespace {

using namespace play;

using namespace console;
using play_test::ScratchFolder;
using play_test::Stage;

// A key script written like a player's hands: texts and key codes.
struct Keys {
  // Both constructors are implicit so that a braced script can mix texts and key codes, as in
  // {"ann", kKeyEnter}.
  Keys(int code) : codes{code} {}  // NOLINT: implicit on purpose
  Keys(const char* text) {         // NOLINT
    // The cast through uint8_t keeps bytes above 0x7F positive where char is signed.
    for (const char* p = text; *p; ++p) codes.push_back(static_cast<uint8_t>(*p));
  }
  std::vector<int> codes;
};

class SetupScreenTest : public ::testing::TestWithParam<bool> {
 protected:
  SetupScreenTest() : st(GetParam()) {
    // Stands in for the quiz that the menu would have opened before the set-up screen; it has a
    // single ID field and is created in the scratch folder.
    st.s.data.quiz.quiz_data_table = st.kit.table_create("QUIZ1.DBF", {{"ID", 'N', 5, 0}});
    // The screen as the quiz menu leaves it: the header on the main window.
    st.wk.window_activate(st.s.frame.windows.status_window);
    st.wk.window_activate(st.s.frame.windows.main_window);
    st.wk.window_set_attribute(st.s.frame.colours.attr_player2);
    // Each row gets its own letter, row 0 'A' up to row 23 'X', so a cell that is overwritten or
    // restored from the wrong row shows up.
    for (int row = 0; row < 24; ++row) {
      st.wk.window_write(row, 0, std::string(80, static_cast<char>('A' + row)));
    }
  }

  // Only queues the keys, so it has to come before the run_setup_screen call that reads them.
  void type(std::initializer_list<Keys> script) {
    for (const Keys& k : script) {
      for (int code : k.codes) st.console.add_key(code);
    }
  }

  // The order of these two members matters. The folder becomes the current directory before the
  // stage exists, and the stage with its tables is destroyed before the folder is left and
  // deleted.
  ScratchFolder folder_;
  Stage st;
};

TEST_P(SetupScreenTest, LayoutOfTheWindowAndItsFields) {
  GameState& g = st.s.game;
  g.entered_name[1] = "Ann       ";
  g.use_help_list = 1;
  g.clues_one_at_a_time = 0;
  g.study_sheet_on = 0;
  // A single Esc is enough: the layout is read from the first frame, recorded while the screen
  // waited for that key, so it shows the values set above unchanged.
  type({kKeyEsc});
  run_setup_screen(st.s.session());

  const console::CellGrid& f = st.console.frames().front();
  auto text = [&](int r, int c, int n) { return Stage::text_of(f, r, c, n); };
  const uint8_t form = st.s.frame.colours.attr_form, field = st.s.frame.colours.attr_form_field;

  // CP437 single-line corners and edges. The window covers columns 21 to 56, which is 36 cells
  // with 34 between the sides.
  EXPECT_EQ(text(4, 21, 36), "\xDA" + std::string(34, '\xC4') + "\xBF");
  EXPECT_EQ(text(19, 21, 36), "\xC0" + std::string(34, '\xC4') + "\xD9");
  for (int r = 5; r <= 18; ++r) {
    EXPECT_EQ(text(r, 21, 1), "\xB3") << r;
    EXPECT_EQ(text(r, 56, 1), "\xB3") << r;
  }
  EXPECT_EQ(text(6, 22, 34), "  Name Of Player 1  Ann           ");
  EXPECT_EQ(text(8, 22, 34), "  Name Of Player 2                ");
  EXPECT_EQ(text(10, 22, 34), "  Use Help List? Y                ");
  EXPECT_EQ(text(12, 22, 34), "  Display Clues One At A Time? N  ");
  EXPECT_EQ(text(14, 22, 34), "  Create Study Sheet? N           ");
  EXPECT_EQ(text(17, 22, 34), "   \x11 PgDn To Accept Defaults \x10    ");
  EXPECT_EQ(text(18, 22, 34), "             F1=Help              ");
  for (int r : {5, 7, 9, 11, 13, 15, 16}) EXPECT_EQ(text(r, 22, 34), std::string(34, ' ')) << r;

  // Everything in the form colour but the five fields.
  for (int r = 4; r <= 19; ++r) {
    for (int c = 21; c <= 56; ++c) {
      // Field places follow from the labels: interior column 22 plus 2 blanks, 16 letters and 2
      // blanks puts the names at 42, ten cells wide up to 51. The yes/no fields are one cell each,
      // right after their question.
      const bool is_field = ((r == 6 || r == 8) && c >= 42 && c <= 51) ||
                            (r == 10 && c == 39) || (r == 12 && c == 53) ||
                            (r == 14 && c == 44);
      ASSERT_EQ(f.cells[r][c].attr, is_field ? field : form) << r << "," << c;
    }
  }
  // Outside it the header is untouched.
  EXPECT_EQ(text(4, 20, 1), "E");
  EXPECT_EQ(text(19, 57, 1), "T");
}

TEST_P(SetupScreenTest, LeavesTheScreenUnderItAsItWas) {
  // A copy, since grid() refers to the live screen. It serves both runs below, one accepted and
  // one left with Esc, so both ways out must restore the same picture.
  const console::CellGrid before = st.grid();
  type({"ann", kKeyPgDn});
  EXPECT_TRUE(run_setup_screen(st.s.session()));
  EXPECT_TRUE(st.grid().cells == before.cells);
  EXPECT_EQ(st.wk.window_current(), st.s.frame.windows.main_window);

  type({kKeyEsc});
  EXPECT_FALSE(run_setup_screen(st.s.session()));
  EXPECT_TRUE(st.grid().cells == before.cells);
  EXPECT_EQ(st.wk.window_current(), st.s.frame.windows.main_window);
}

// The keys are followed by the expected result: the return value, the player count and the state
// afterwards. Names are expected padded to ten characters, and a screen left without a game
// expects 0 players.
struct SetupCase {
  const char* what;
  std::vector<Keys> keys;
  bool played;
  int16_t players;
  std::string name1, name2;
  int16_t help_list, one_at_a_time, study;
};

// Ten blanks, the full width of a name field, which is how an empty name is kept.
const std::string kBlank = "          ";

// Some scripts depend on a full field moving on by itself: ten characters need no Enter before the
// next name, and one letter fills a yes/no field. In the F1 case the 'x' closes the help and must
// not end up in the name.
const SetupCase kSetupCases[] = {
    {"two names", {"ann", kKeyEnter, "bob", kKeyPgDn}, true, 2, "Ann       ", "Bob       ", 1, 1,
     0},
    {"only the second name", {kKeyEnter, "bob", kKeyPgDn}, true, 1, kBlank, "Bob       ", 1, 1, 0},
    {"no name", {kKeyPgDn}, false, 0, kBlank, kBlank, 1, 1, 0},
    {"names of blanks only", {"          ", "   ", kKeyPgDn}, false, 0, kBlank, kBlank, 1, 1, 0},
    {"a single letter is a name", {"a", kKeyPgDn}, true, 1, "A         ", kBlank, 1, 1, 0},
    {"Esc after two names", {"ann", kKeyEnter, "bob", kKeyEsc}, false, 0, "Ann       ",
     "Bob       ", 1, 1, 0},
    {"ten characters move on to the next field", {"abcdefghij", "k", kKeyPgDn}, true, 2,
     "Abcdefghij", "K         ", 1, 1, 0},
    {"only the first character is upper-cased", {"mcDonald", kKeyDown, "o'hara", kKeyCtrlW},
     true, 2, "McDonald  ", "O'hara    ", 1, 1, 0},
    {"F1, then Esc", {"ann", kKeyF1, 'x', kKeyEsc}, false, 0, "Ann       ", kBlank, 1, 1, 0},
    {"F1 restarts at the first field with the values so far",
     {"ann", kKeyF1, kKeyEsc, kKeyDown, "bob", kKeyPgDn}, true, 2, "Ann       ", "Bob       ", 1,
     1, 0},
    {"N and N fill their fields; Enter on the last accepts",
     {"ann", kKeyEnter, kKeyEnter, "n", "n", kKeyEnter}, true, 1, "Ann       ", kBlank, 0, 0, 0},
    {"Enter through every field", {"ann", kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter},
     true, 1, "Ann       ", kBlank, 1, 1, 0},
    {"PgUp accepts", {"ann", kKeyPgUp}, true, 1, "Ann       ", kBlank, 1, 1, 0},
    {"F2 accepts", {"ann", kKeyF2}, true, 1, "Ann       ", kBlank, 1, 1, 0},
    {"Ctrl-Q accepts", {"ann", kKeyCtrlQ}, true, 1, "Ann       ", kBlank, 1, 1, 0},
};

TEST_P(SetupScreenTest, NamesOptionsAndPlayerCount) {
  for (const SetupCase& sc : kSetupCases) {
    SCOPED_TRACE(sc.what);
    GameState& g = st.s.game;
    // One stage serves all cases, so each starts by putting the state back. Players count from 1,
    // which leaves index 0 as an empty filler.
    g.entered_name = {"", kBlank, kBlank};
    g.use_help_list = 1;
    g.clues_one_at_a_time = 1;
    g.study_sheet_on = 0;
    // No case expects 7, so a count that the screen failed to write would be noticed.
    g.player_count = 7;
    for (const Keys& k : sc.keys) {
      for (int code : k.codes) st.console.add_key(code);
    }
    EXPECT_EQ(run_setup_screen(st.s.session()), sc.played);
    // The script has to fit exactly: no key left over, and no request for a key after the last
    // one.
    EXPECT_EQ(st.console.keys_left(), 0u);
    EXPECT_FALSE(st.console.script_ran_out());
    EXPECT_EQ(g.player_count, sc.players);
    EXPECT_EQ(g.entered_name[1], sc.name1);
    EXPECT_EQ(g.entered_name[2], sc.name2);
    EXPECT_EQ(g.use_help_list, sc.help_list);
    EXPECT_EQ(g.clues_one_at_a_time, sc.one_at_a_time);
    EXPECT_EQ(g.study_sheet_on, sc.study);
  }
}

// PgDn alone accepts what an earlier game left behind. The state must come through unchanged, and
// the first frame must already show it, with 0 appearing as N.
TEST_P(SetupScreenTest, TheLastValuesAreTheNextDefaults) {
  GameState& g = st.s.game;
  g.entered_name = {"", "Carol     ", "Dave      "};
  g.use_help_list = 0;
  g.clues_one_at_a_time = 0;
  type({kKeyPgDn});
  EXPECT_TRUE(run_setup_screen(st.s.session()));
  EXPECT_EQ(g.player_count, 2);
  EXPECT_EQ(g.entered_name[1], "Carol     ");
  EXPECT_EQ(g.entered_name[2], "Dave      ");
  EXPECT_EQ(g.use_help_list, 0);
  EXPECT_EQ(g.clues_one_at_a_time, 0);
  const console::CellGrid& f = st.console.frames().front();
  EXPECT_EQ(Stage::text_of(f, 6, 42, 10), "Carol     ");
  EXPECT_EQ(Stage::text_of(f, 8, 42, 10), "Dave      ");
  EXPECT_EQ(Stage::text_of(f, 10, 39, 1), "N");
  EXPECT_EQ(Stage::text_of(f, 12, 53, 1), "N");
}

TEST_P(SetupScreenTest, F1ShowsTheSetUpHelpAndComesBack) {
  type({"ann", kKeyF1, kKeyEsc, kKeyEsc});
  EXPECT_FALSE(run_setup_screen(st.s.session()));
  // Frames: the set-up waiting for 'a', 'n', 'n', F1; the help; the set-up
  // again with what was typed.
  const auto& frames = st.console.frames();
  // One frame for each of the six keys: indexes 0 to 3 are the set-up screen, 4 is the help closed
  // by the first Esc, and 5 is the set-up screen left by the second.
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(Stage::text_of(frames[4], 1, 33, 14), " Gridwit Help ");
  // The help window starts at row 1, column 8, and its text at interior row 1, column 1, which
  // gives screen cell 3, 10.
  EXPECT_EQ(Stage::text_of(frames[4], 3, 10, 43), "At least one player's name must be entered.");
  EXPECT_EQ(Stage::text_of(frames[5], 6, 24, 28), "Name Of Player 1  Ann       ");
  for (int r = 0; r < console::kRows; ++r) {
    for (int c = 0; c < console::kColumns; ++c) {
      // Frame 3 was recorded just before F1 was read, so it already holds the typed name.
      // Characters alone are compared, not colours.
      ASSERT_EQ(frames[5].cells[r][c].ch, frames[3].cells[r][c].ch) << r << "," << c;
    }
  }
}

TEST_P(SetupScreenTest, YInTheLastFieldAcceptsAndMakesTheStudyTable) {
  // The first Enter ends the first name, and the other three pass the second name and two options.
  // The "y" fills the last field, which accepts the screen without a further key.
  type({"ann", kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, "y"});
  EXPECT_TRUE(run_setup_screen(st.s.session()));
  EXPECT_EQ(st.console.keys_left(), 0u);
  EXPECT_EQ(st.s.game.study_sheet_on, 1);
  EXPECT_GT(st.s.study.study_table, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_.path() / "GWSTUDY.DBF"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_.path() / "GWSTUDY.NTX"));
  EXPECT_EQ(st.wk.window_current(), st.s.frame.windows.main_window);
}

TEST_P(SetupScreenTest, NoStudyTableWithoutAGame) {
  // The option is on for both runs, so it is the missing name in the first and the Esc in the
  // second that keep the table from being made.
  st.s.game.study_sheet_on = 1;
  type({kKeyPgDn});
  EXPECT_FALSE(run_setup_screen(st.s.session()));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "GWSTUDY.DBF"));
  type({"ann", kKeyEsc});
  EXPECT_FALSE(run_setup_screen(st.s.session()));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "GWSTUDY.DBF"));
}

TEST_P(SetupScreenTest, AStudyTableThatCannotBeMadeStillPlays) {
  // A folder under the table's name keeps a file from being created there, and the file inside it
  // keeps the folder from being removed as an empty one.
  std::filesystem::create_directory("GWSTUDY.DBF");
  std::ofstream("GWSTUDY.DBF/keep") << "x";
  st.s.game.study_sheet_on = 1;
  type({"ann", kKeyPgDn});
  EXPECT_TRUE(run_setup_screen(st.s.session()));
  EXPECT_EQ(st.s.game.player_count, 1);
  // The game goes on with the option switched off, and the failure is found in the recording
  // reporter.
  EXPECT_EQ(st.s.game.study_sheet_on, 0);
  EXPECT_FALSE(st.reporter.errors.empty());
}

// Runs every test of the fixture on both displays, with the display's name as the suffix in place
// of an index.
INSTANTIATE_TEST_SUITE_P(ColourAndMono, SetupScreenTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Colour" : "Mono"; });

}  // namespace
