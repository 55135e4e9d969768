/*
 * Drives the window kit's form fields with scripted keys and pointer events on a headless console,
 * then checks the stored variables, the key that ended the read and the screen. Events are queued
 * first, fields are defined next, and the read consumes the queue. Since a read removes its
 * fields, each further read has to define them again. Recorded frames show the screen as a key was
 * awaited, whereas kit.grid() shows it after the read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/headless_console.h"
#include "platform/screen/screen_text.h"
#include "platform/screen/window_kit.h"

namespace screen {
namespace {

using namespace console;
using screen_test::attr;
using screen_test::text;

// The set-up form: interior rows 5-18, columns 22-55.
class FieldTest : public ::testing::Test {
 protected:
  // The border takes the outermost cells of the window, so field positions count from screen row
  // 5, column 22: the field at (1, 20) appears at 6,42.
  FieldTest() : kit(con) {
    kit.screen_clear();
    form = kit.window_define(4, 21, 19, 56);
    kit.window_save_under();
    kit.window_set_attribute(0x30);
    kit.window_set_border(kBorderSingle, 0x30);
    kit.window_activate(form);
    kit.window_clear(0);
  }
  void keys(std::initializer_list<int> codes) {
    for (int c : codes) con.add_key(c);
  }
  void type(std::string_view s) { con.add_text(s); }
  // Defines the five fields afresh and runs one read over them, returning the key that ended it.
  // Each picture applies to the field defined just before it. The fields write into the fixture's
  // members, so a test sets starting values before calling this and reads the results from the
  // same members.
  int read_setup() {
    kit.field_set_attribute(0x1E);
    kit.field_define_text(1, 20, name1);
    kit.field_set_picture("!XXXXXXXXX");
    kit.field_define_text(3, 20, name2);
    kit.field_set_picture("!XXXXXXXXX");
    kit.field_define_logical(5, 17, help);
    kit.field_set_picture("Y");
    kit.field_define_logical(7, 31, one_at_a_time);
    kit.field_set_picture("Y");
    kit.field_define_logical(9, 22, study);
    kit.field_set_picture("Y");
    return kit.field_read_all();
  }

  // Declared before kit, which is constructed from it and must be destroyed first.
  HeadlessConsole con;
  WindowKit kit;
  WindowHandle form = 0;
  // Ten blanks match the ten positions of the picture "!XXXXXXXXX", so stored names keep their
  // padding.
  std::string name1 = std::string(10, ' ');
  std::string name2 = std::string(10, ' ');
  int16_t help = 1, one_at_a_time = 1, study = 0;
};

TEST_F(FieldTest, FieldsAreDrawnInTheirAttribute) {
  name1 = "Ann       ";
  keys({kKeyEsc});
  read_setup();
  // The last frame dates from the wait for Esc, when the fields were still being edited. Column 52
  // is the first cell after the ten-wide name field, so it has the window's own attribute again.
  const CellGrid& shown = con.frames().back();
  EXPECT_EQ(text(shown, 6, 42, 10), "Ann       ");
  EXPECT_EQ(attr(shown, 6, 42), 0x1E);
  EXPECT_EQ(attr(shown, 6, 51), 0x1E);
  EXPECT_EQ(attr(shown, 6, 52), 0x30);
  EXPECT_EQ(text(shown, 10, 39, 1), "Y");
  EXPECT_EQ(text(shown, 12, 53, 1), "Y");
  EXPECT_EQ(text(shown, 14, 44, 1), "N");
  EXPECT_EQ(attr(shown, 14, 44), 0x1E);
}

TEST_F(FieldTest, TypingThroughTheWholeForm) {
  type("ann");
  // Three letters do not fill a ten-wide field, so a key is needed to move on.
  keys({kKeyEnter});
  type("bob");
  keys({kKeyTab});
  type("n");  // a yes/no field is full at once and moves on
  type("N");
  type("y");  // fills the last field: the read ends as with Enter
  EXPECT_EQ(read_setup(), kKeyEnter);
  EXPECT_EQ(name1, "Ann       ");
  EXPECT_EQ(name2, "Bob       ");
  EXPECT_EQ(help, 0);
  EXPECT_EQ(one_at_a_time, 0);
  EXPECT_EQ(study, 1);
  EXPECT_TRUE(kit.grid().cursor_hidden);
  EXPECT_EQ(text(kit.grid(), 14, 44, 1), "Y");
}

TEST_F(FieldTest, AFullFieldMovesOnAndTheNextKeyGoesToTheNextField) {
  // The first ten letters fill name1 and move the cursor on without Enter, which leaves 'k' for
  // name2.
  type("abcdefghijk");
  keys({kKeyEsc});
  EXPECT_EQ(read_setup(), kKeyEsc);
  EXPECT_EQ(name1, "Abcdefghij");
  EXPECT_EQ(name2, "K         ");  // the eleventh key, upper-cased by '!'
}

TEST_F(FieldTest, EveryKeyThatLeavesAFieldStoresIt) {
  for (int key : {kKeyEsc, kKeyCtrlW, kKeyCtrlQ, kKeyF1, kKeyPgDn, kKeyPgUp, kKeyF2}) {
    SCOPED_TRACE(key);
    // Without this reset the name stored in the previous round would satisfy the check even if
    // this key stored nothing.
    name1 = std::string(10, ' ');
    type("zed");
    keys({key});
    EXPECT_EQ(read_setup(), key);
    EXPECT_EQ(name1, "Zed       ");
  }
}

TEST_F(FieldTest, EnterOnTheLastFieldEndsWithThatKey) {
  for (int key : {kKeyEnter, kKeyDown, kKeyTab, kKeyCtrlB}) {
    SCOPED_TRACE(key);
    // Ctrl-End goes straight to the last field. With no field after it, a key that would otherwise
    // move on ends the read and is returned itself.
    keys({kKeyCtrlEnd, key});
    EXPECT_EQ(read_setup(), key);
  }
}

TEST_F(FieldTest, MovingBetweenFields) {
  // Up on the first field stays there; Ctrl-End and Ctrl-Home jump; coming
  // back to a field puts the cursor on its first position.
  keys({kKeyUp, 'a', kKeyCtrlEnd, kKeyCtrlHome, kKeyRight, 'b', kKeyDown, kKeyShiftTab, 'c',
        kKeyCtrlZ, 'd', kKeyEsc});
  // In name1 'a' gives "A", Ctrl-End and Ctrl-Home return to its start, and Right then 'b' gives
  // "Ab". Down and Shift-Tab return to the start again, so 'c' gives "Cb". Ctrl-Z leaves the
  // cursor on the second position, where 'd' makes "Cd".
  EXPECT_EQ(read_setup(), kKeyEsc);
  EXPECT_EQ(name1, "Cd        ");
  EXPECT_EQ(con.keys_left(), 0u);
}

TEST_F(FieldTest, RefusedCharactersBeepAndChangeNothing) {
  // Each of the three characters is refused by the "Y" picture with one bell. A refused character
  // does not fill the field, so the read stays there until Esc.
  keys({kKeyCtrlEnd, 'x', '1', ' ', kKeyEsc});
  study = 1;
  read_setup();
  EXPECT_EQ(con.bells(), 3);
  EXPECT_EQ(study, 1);
}

TEST_F(FieldTest, OtherControlCharactersAreIgnored) {
  type("a");
  // The ignored codes neither move the cursor nor end the read, so 'b' lands right after 'a'.
  keys({kKeyCtrlC, kKeyCtrlE, kKeyCtrlX, 0x1F, 'b', kKeyEsc});
  read_setup();
  EXPECT_EQ(name1, "Ab        ");
  EXPECT_EQ(con.bells(), 0);
}

// Pointing at the set-up form (fields at screen 6,42 and 8,42, ten wide;
// yes/no at 10,39, 12,53 and 14,44): a field takes the cursor, where it was
// pointed but not past its text; a yes/no field turns over and the read goes
// on, also on the last field; points anywhere else change nothing.
TEST_F(FieldTest, PointingTakesTheFieldAndTurnsYesNoOver) {
  struct Case {
    const char* name;
    std::vector<int> events;
    int ended_by;
    const char* name1;
    const char* name2;
    int16_t help, one_at_a_time, study;
  };
  // Screen positions are the form's interior origin 5,22 plus the field's place: the help field at
  // (5, 17) is at 10,39.
  const int kName1 = point_code(6, 42), kName2 = point_code(8, 42);
  const int kHelp = point_code(10, 39), kOneAtATime = point_code(12, 53), kStudy = point_code(14, 44);
  // In "inside the text", "ann" leaves the cursor on position 3; pointing at column 43 puts it on
  // position 1, so 'x' gives "Axn". In "not past the text", column 50 would be position 8, but the
  // cursor stops at 2, right after "an", which gives "Anx".
  const Case cases[] = {
      {"second name", {kName2, 'b', 'o', 'b', kKeyEsc}, kKeyEsc, "          ", "Bob       ", 1, 1, 0},
      {"leaving by a point stores", {'a', 'n', 'n', kName2, 'b', kKeyEsc}, kKeyEsc, "Ann       ", "B         ", 1, 1, 0},
      {"inside the text", {'a', 'n', 'n', point_code(6, 43), 'x', kKeyEsc}, kKeyEsc, "Axn       ", "          ", 1, 1, 0},
      {"not past the text", {'a', 'n', kName2, point_code(6, 50), 'x', kKeyEsc}, kKeyEsc, "Anx       ", "          ", 1, 1, 0},
      {"back to the first name", {kName2, kName1, 'z', kKeyEsc}, kKeyEsc, "Z         ", "          ", 1, 1, 0},
      {"yes/no turns over", {kHelp, kKeyEsc}, kKeyEsc, "          ", "          ", 0, 1, 0},
      {"and back", {kHelp, kHelp, kKeyEsc}, kKeyEsc, "          ", "          ", 1, 1, 0},
      {"the last field goes on", {kStudy, kStudy, kStudy, kKeyEsc}, kKeyEsc, "          ", "          ", 1, 1, 1},
      {"then keys go on from there", {kOneAtATime, kKeyEnter, 'y'}, kKeyEnter, "          ", "          ", 1, 0, 1},
      {"elsewhere nothing", {point_code(6, 24), point_code(6, 52), point_code(0, 0), point_code(10, 40), 'a', kKeyEsc},
       kKeyEsc, "A         ", "          ", 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so the values the previous row stored are put back first.
    name1 = name2 = std::string(10, ' ');
    help = one_at_a_time = 1;
    study = 0;
    for (int e : c.events) con.add_key(e);
    EXPECT_EQ(read_setup(), c.ended_by);
    EXPECT_EQ(name1, c.name1);
    EXPECT_EQ(name2, c.name2);
    EXPECT_EQ(help, c.help);
    EXPECT_EQ(one_at_a_time, c.one_at_a_time);
    EXPECT_EQ(study, c.study);
    // An empty queue shows that no earlier event ended the read.
    EXPECT_EQ(con.keys_left(), 0u);
    EXPECT_EQ(con.bells(), 0);
  }
}

TEST_F(FieldTest, APointOnAHintEndsTheReadAsItsKeyAndTheHintGoesWithTheFields) {
  // Row and column are relative to the form, and the third number is the width: row 5 + 12 = 17,
  // columns 22 + 3 = 25 up to 25 + 27 - 1 = 51.
  kit.field_set_point_key(12, 3, 27, kKeyPgDn);  // screen row 17, columns 25 to 51
  type("ann");
  // The first two points miss the hint by one column on either side and do nothing; the third hits
  // its last cell.
  keys({point_code(17, 24), point_code(17, 52), point_code(17, 51)});
  EXPECT_EQ(read_setup(), kKeyPgDn);
  EXPECT_EQ(name1, "Ann       ");
  EXPECT_EQ(con.keys_left(), 0u);
  // The next read has no hint unless it is set again.
  keys({point_code(17, 30), kKeyEsc});
  EXPECT_EQ(read_setup(), kKeyEsc);
}

TEST_F(FieldTest, APointedYesNoFieldShowsItsNewValueAndTheCursor) {
  keys({point_code(12, 53), kKeyEsc});
  read_setup();
  const CellGrid& g = con.frames().back();  // as the Esc was read
  EXPECT_EQ(text(g, 12, 53, 1), "N");
  EXPECT_EQ(g.cursor_row, 12);
  EXPECT_EQ(g.cursor_column, 53);
}

struct EditCase {
  const char* name;
  const char* initial;
  const char* picture;  // "" for none
  std::vector<int> keys;
  const char* stored;
  bool fills = false;  // the last key filled the field, which ends the read as Enter does
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class FieldEditTest : public FieldTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEditTest, Keys) {
  const EditCase& c = GetParam();
  // Works on a copy, since the read writes into the buffer. Without a picture the field is as wide
  // as this string.
  std::string buffer = c.initial;
  kit.field_set_attribute(0x1E);
  kit.field_define_text(0, 0, buffer);
  if (*c.picture) kit.field_set_picture(c.picture);
  for (int k : c.keys) con.add_key(k);
  // A row that fills its field ends the read by itself; an Esc queued after it would stay unread
  // and fail the check on keys_left().
  if (!c.fills) con.add_key(kKeyEsc);
  EXPECT_EQ(kit.field_read_all(), c.fills ? kKeyEnter : kKeyEsc);
  EXPECT_EQ(buffer, c.stored);
  EXPECT_EQ(con.keys_left(), 0u);
}

// "insert" shows both modes: Ins and 'X' turn "abcde" into "Xabcd", dropping the 'e', then Ctrl-V
// switches back and 'Y' overwrites the 'a' to give "XYbcd". In "end_of_full_field" there is no
// blank after the text, so End stands on the last character and 'z' replaces it, which also fills
// the field.
const EditCase kEditCases[] = {
    {"overwrite", "abcde", "", {'X', 'Y'}, "XYcde"},
    {"home", "abcde", "", {kKeyRight, kKeyRight, kKeyHome, 'z'}, "zbcde"},
    {"ctrl_a_home", "abcde", "", {kKeyRight, kKeyCtrlA, 'z'}, "zbcde"},
    {"end_after_last_nonblank", "ab   ", "", {kKeyEnd, 'z'}, "abz  "},
    {"end_of_blank_field", "     ", "", {kKeyCtrlF, 'z'}, "z    "},
    {"end_of_full_field", "abcde", "", {kKeyEnd, 'z'}, "abcdz", true},
    {"right_stays_inside", "abc", "", {kKeyRight, kKeyRight, kKeyRight, kKeyCtrlD, 'z'}, "abz", true},
    {"left_stays_inside", "abc", "", {kKeyLeft, kKeyCtrlS, 'z'}, "zbc"},
    {"backspace", "abcde", "", {kKeyRight, kKeyRight, kKeyBackspace}, "acde "},
    {"backspace_on_first", "abcde", "", {kKeyBackspace}, "abcde"},
    {"del", "abcde", "", {kKeyRight, kKeyDel}, "acde "},
    {"ctrl_g_del", "abcde", "", {kKeyCtrlG}, "bcde "},
    {"ctrl_y", "abcde", "", {kKeyRight, kKeyRight, kKeyCtrlY}, "ab   "},
    {"insert", "abcde", "", {kKeyIns, 'X', kKeyCtrlV, 'Y'}, "XYbcd"},
    {"picture_upper_first", "          ", "!XXXXXXXXX", {'a', 'n', 'n'}, "Ann       "},
    {"picture_shorter_than_buffer_keeps_the_rest", "abcdefghijXYZ", "!XXXXXXXXX", {'q'},
     "QbcdefghijXYZ"},
    {"picture_wider_than_buffer_grows_it", "ab", "XXXX", {kKeyEnd, 'c'}, "abc "},
    {"no_picture_takes_any_byte", "   ", "", {0x82, 0xFF, '~'}, "\x82\xFF~", true},
    {"y_picture_in_text", "  ", "YX", {'y', 'q'}, "Yq", true},
};

// Row names serve as test names: unique, and only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FieldEditTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FieldTest, InsertModeLastsFromOneReadToTheNextAndShapesTheCursor) {
  std::string buffer = "abc";
  kit.field_define_text(0, 0, buffer);
  keys({kKeyIns, kKeyEsc});
  kit.field_read_all();
  const size_t n = con.frames().size();
  // Stops the test here, because with fewer than two frames n - 2 would wrap around and index far
  // out of range.
  ASSERT_GE(n, 2u);
  // One frame belongs to each awaited key: n - 2 was shown before Ins was read, n - 1 after Ins
  // and before Esc.
  EXPECT_EQ(con.frames()[n - 2].cursor_shape, CursorShape::kUnderline);
  EXPECT_EQ(con.frames()[n - 1].cursor_shape, CursorShape::kHalfBlock);
  EXPECT_FALSE(con.frames()[n - 1].cursor_hidden);

  kit.field_define_text(0, 0, buffer);
  keys({'z', kKeyEsc});
  kit.field_read_all();
  // Still inserting: 'z' pushes "abc" to the right and the 'c' falls off the three-wide field.
  EXPECT_EQ(buffer, "zab");
  EXPECT_EQ(con.frames().back().cursor_shape, CursorShape::kHalfBlock);
  kit.field_define_text(0, 0, buffer);
  keys({kKeyCtrlV, kKeyEsc});
  kit.field_read_all();
  EXPECT_EQ(con.frames().back().cursor_shape, CursorShape::kUnderline);
}

TEST_F(FieldTest, CursorFollowsTheEditingPosition) {
  std::string buffer(31, ' ');
  kit.field_define_text(0, 9, buffer);  // no picture: 31 wide
  keys({'a', 'b', kKeyEsc});
  kit.field_read_all();
  const size_t n = con.frames().size();
  const CellGrid& before_esc = con.frames()[n - 1];
  EXPECT_EQ(before_esc.cursor_row, 5);
  // Interior left edge, plus the field's column, plus the two characters typed.
  EXPECT_EQ(before_esc.cursor_column, 22 + 9 + 2);
  EXPECT_FALSE(before_esc.cursor_hidden);
  EXPECT_TRUE(kit.grid().cursor_hidden);
  EXPECT_EQ(buffer, "ab" + std::string(29, ' '));
}

TEST_F(FieldTest, FieldsAreRemovedWhenTheReadEnds) {
  std::string buffer = "abc";
  kit.field_define_text(0, 0, buffer);
  keys({kKeyEsc});
  kit.field_read_all();
  EXPECT_EQ(kit.field_read_all(), 0);  // nothing left to edit: no key is read
  keys({kKeyEnter});
  EXPECT_EQ(con.keys_left(), 1u);
}

TEST_F(FieldTest, LogicalFieldWithoutPictureTakesTrueOrFalse) {
  int16_t flag = 0;
  kit.field_define_logical(0, 0, flag);
  keys({'x', 't'});
  // Without a picture 'x' is refused with a bell, and 't' fills the only field, which ends the
  // read as Enter does.
  EXPECT_EQ(kit.field_read_all(), kKeyEnter);
  // The first frame precedes both keys, so it shows the initial 0 as F.
  EXPECT_EQ(con.frames().front().cells[5][22].ch, 'F');
  EXPECT_EQ(text(kit.grid(), 5, 22, 1), "T");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(con.bells(), 1);
}

TEST_F(FieldTest, HangUpEndsTheReadAndStores) {
  type("al");
  // No closing key is queued: once the script runs out the console reports a hang-up, and the two
  // letters typed so far are still stored.
  EXPECT_EQ(read_setup(), kKeyHangUp);
  EXPECT_EQ(name1, "Al        ");
  EXPECT_TRUE(con.script_ran_out());
}

}  // namespace
}  // namespace screen
