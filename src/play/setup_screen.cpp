// The player set-up screen: one or two names and the three options of the
// quiz. The names and options it leaves are the defaults of the next quiz.
#include "play/setup_screen.h"

#include <string_view>

#include "platform/console/keys.h"
#include "play/help_screens.h"
#include "study/study_table.h"

namespace play {
namespace {

// Ten positions, matching the ten characters of each entered_name.
constexpr std::string_view kNamePicture = "!XXXXXXXXX";
constexpr std::string_view kYesNoPicture = "Y";

bool is_blank(std::string_view name) {
  // Entered names are padded with blanks, so testing for an empty string would not do; an empty
  // name counts as blank too.
  return name.find_first_not_of(' ') == std::string_view::npos;
}

// Defines the five fields again (a read removes them) and edits them.
int read_setup_fields(screen::WindowKit& wk, const frame::ColourScheme& colours, GameState& g) {
  wk.field_set_attribute(colours.attr_form_field);
  // The fields edit the members of g directly, so what was typed is still there when the fields
  // are defined again after help. Each picture call names no field and belongs to the definition
  // just before it.
  wk.field_define_text(1, 20, g.entered_name[1]);
  wk.field_set_picture(kNamePicture);
  wk.field_define_text(3, 20, g.entered_name[2]);
  wk.field_set_picture(kNamePicture);
  wk.field_define_logical(5, 17, g.use_help_list);
  wk.field_set_picture(kYesNoPicture);
  wk.field_define_logical(7, 31, g.clues_one_at_a_time);
  wk.field_set_picture(kYesNoPicture);
  wk.field_define_logical(9, 22, g.study_sheet_on);
  wk.field_set_picture(kYesNoPicture);
  return wk.field_read_all();
}

}  // namespace

// Shows the form in a pop-up window, reads it until a key other than F1 ends the read, and then
// works out the player count from the names left in g.
bool run_setup_screen(const Session& s) {
  screen::WindowKit& wk = s.wk;
  const frame::ColourScheme& c = s.frame.colours;
  GameState& g = s.game;

  const screen::WindowHandle window = wk.window_define(4, 21, 19, 56);
  wk.window_save_under();
  wk.window_set_attribute(c.attr_form);
  wk.window_set_border(screen::kBorderSingle, c.attr_form);
  wk.window_activate(window);
  wk.window_clear(0);

  wk.window_write(1, 2, "Name Of Player 1");
  wk.window_write(3, 2, "Name Of Player 2");
  wk.window_write(5, 2, "Use Help List?");
  wk.window_write(7, 2, "Display Clues One At A Time?");
  wk.window_write(9, 2, "Create Study Sheet?");
  wk.window_write_centred(12, "\x11 PgDn To Accept Defaults \x10");
  wk.window_write_centred(13, "F1=Help");

  int key = read_setup_fields(wk, c, g);
  // F1 ends the read, so the form has to be read afresh after the help screen closes.
  while (key == console::kKeyF1) {
    show_help(wk, c, HelpContext::kSetup);
    key = read_setup_fields(wk, c, g);
  }

  wk.window_set_attribute(c.attr_normal);
  wk.window_clear(0);
  wk.window_deactivate(window);
  wk.window_close(window);
  wk.window_activate(s.frame.windows.main_window);

  const bool blank1 = is_blank(g.entered_name[1]);
  const bool blank2 = is_blank(g.entered_name[2]);
  // Esc cancels even when names are filled in. This test comes before the study table is made, so
  // a cancelled set-up leaves that table alone.
  if (key == console::kKeyEsc || (blank1 && blank2)) {
    g.player_count = 0;
    return false;
  }
  // Either field may hold the lone player's name; the count does not tell which one.
  g.player_count = (blank1 || blank2) ? 1 : 2;

  // The table is created only when the option is on. A failure turns the option off but still lets
  // the quiz start, and later steps then record no misses and offer no sheet.
  if (g.study_sheet_on && !study::create_study_table(s.kit, s.wk, s.frame, s.data.quiz, s.study)) g.study_sheet_on = 0;
  return true;
}

}  // namespace play
