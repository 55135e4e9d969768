// Shows the screen kit on the terminal: a header, a status line, a blue
// board block, a pop-up menu, a form with two fields and a message box.
// What was chosen and typed is written on the status line, so a test can
// read it back from the screen. With --abort it stops itself with SIGABRT
// once the screen is drawn.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/console/terminal_console.h"
#include "platform/screen/window_kit.h"

namespace {

// Writes go to the selected window, so the caller's selection is put back afterwards. Row 1 is the
// middle of the status window's three rows.
void status_write(screen::WindowKit& kit, screen::WindowHandle status, int column,
                  const std::string& text) {
  const screen::WindowHandle previous = kit.window_select(status);
  kit.window_write(1, column, text);
  kit.window_select(previous);
}

void run(screen::WindowKit& kit, bool crash) {
  using namespace screen;
  kit.cursor_set(-1, -1);
  kit.screen_clear();

  // The place is left open with -1 here; menu_layout sets it once the items are known.
  WindowHandle menu = kit.window_define(-1, -1, -1, -1);
  kit.window_set_title(0, -1, " Pick One ", 0x71);
  kit.window_set_attribute(0x70);
  kit.menu_set_attributes(0x70, 0x4F);
  static const std::string items[] = {"Birds of Europe     ", "Capitals            ",
                                      "Rivers              ", "Quit                "};
  // Values run from 1 to 4, so picking Rivers shows "Menu: 3". The keys are the first letters B,
  // C, R and Q, which must stay distinct.
  for (int i = 0; i < 4; ++i) {
    kit.menu_add_item(items[i]);
    kit.menu_set_item_value(i + 1);
    kit.menu_set_item_key(items[i][0], false, 0);
  }
  kit.menu_layout(menu, 6, 22);
  kit.window_set_border(kBorderDouble, 0x70);

  WindowHandle status = kit.window_define(22, 0, 24, 79);
  kit.window_set_attribute(0x0F);
  kit.window_keep_contents();
  WindowHandle block = kit.window_define(16, 59, 19, 75);
  kit.window_set_attribute(0x1F);
  kit.window_keep_contents();
  WindowHandle main_window = kit.window_define(0, 0, 23, 79);
  kit.window_set_attribute(0x0F);

  // The main window covers rows 0 to 23 and so overlaps both the status window and the block. It
  // is activated first so that they are drawn over it.
  kit.window_activate(main_window);
  kit.window_set_attribute(0x05);
  kit.window_write(0, 31, " S C R E E N D E M O ");
  kit.window_set_attribute(0x03);
  kit.window_write_centred(1, "Windows, menus and fields of the screen kit");
  kit.window_write(19, 30, "\x19 \x18   \x11\xD9 To Select  ");
  kit.window_activate(status);
  kit.window_set_attribute(0x04);
  kit.window_write(0, 71, "F1=Help");
  kit.window_set_attribute(0x85);
  kit.window_write(2, 0, "Blinking");
  // Ends the blinking attribute, so that text written to the status window later does not blink.
  kit.window_set_attribute(0x0F);
  kit.window_activate(block);
  kit.window_write_centred(1, "Block 16");
  if (crash) {  // shows that a crash puts the terminal back
    // Sends the drawing to the terminal before the abort, which runs no destructors.
    kit.console().present();
    std::abort();
  }

  const int choice = kit.menu_run(menu);
  status_write(kit, status, 0, choice == kNoChoice ? "Menu: none" : "Menu: " + std::to_string(choice));

  WindowHandle form = kit.window_define(8, 21, 14, 56);
  kit.window_save_under();
  kit.window_set_attribute(0x30);
  kit.window_set_border(kBorderSingle, 0x30);
  kit.window_activate(form);
  kit.window_clear(0);
  kit.window_write(1, 2, "Name Of Player 1");
  kit.window_write(3, 2, "Use Help List?");
  // Ten blanks to match the ten places of the picture. The fields work on name and help, which
  // must live until field_read_all has returned.
  std::string name(10, ' ');
  int16_t help = 1;
  kit.field_set_attribute(0x1E);
  kit.field_define_text(1, 20, name);
  kit.field_set_picture("!XXXXXXXXX");
  kit.field_define_logical(3, 17, help);
  kit.field_set_picture("Y");
  const int key = kit.field_read_all();
  kit.window_deactivate(form);
  kit.window_close(form);
  char line[64];
  std::snprintf(line, sizeof line, "Name: [%s] Help: %d Key: %d", name.c_str(), help, key);
  // Column 14 leaves the menu result readable, as "Menu: none" takes only columns 0 to 9.
  status_write(kit, status, 14, line);

  kit.message_box(" Demo ", {"That was the screen kit.", "", "Press Any Key..."});
  kit.window_activate(main_window);
  kit.window_set_attribute(0x07);
  kit.window_clear(0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool crash = argc > 1 && std::strcmp(argv[1], "--abort") == 0;
  std::string error;
  std::unique_ptr<console::Console> console = console::make_terminal_console(error);
  if (!console) {
    std::fprintf(stderr, "screendemo: %s\n", error.c_str());
    return 1;
  }
  {
    // The inner block destroys the kit before the console it draws on.
    screen::WindowKit kit(*console);
    run(kit, crash);
  }
  // Must be asked before the reset destroys the console. The closing message is printed after it,
  // when the screen is no longer in the console's hands.
  const bool hung_up = console->hung_up();
  console.reset();
  std::printf("screendemo: %s\n", hung_up ? "hung up" : "done");
  return 0;
}
