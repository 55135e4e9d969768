/*
 * Reads an introduction file whole into a string, and lays such a string out word by word in a
 * window that stays until a key is pressed. The two functions share no state: the text passes
 * between them only through their callers.
 */
#include <cstdint>
#include <memory>

#include "quizdata/quiz_tables.h"
#include "quizrules/intro_layout.h"

namespace quizdata {

bool read_intro_text(xbase::FileSystem& fs, const std::string& path, std::string& text) {
  // Emptied before the first check, so a false return never leaves an earlier text behind.
  text.clear();
  const std::string found = xbase::resolve_file_name(path, fs);
  if (found.empty()) return false;
  std::unique_ptr<xbase::File> file = fs.open(found, false);
  uint64_t size = 0;
  if (!file || !file->size(&size)) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  // An empty file skips the read and still counts as success.
  if (size > 0 && !file->read_at(0, bytes.data(), bytes.size())) return false;
  text = quizrules::intro_text_as_read(bytes);
  return true;
}

// The words where the layout puts them: eight lines of the window; what
// does not fit is not shown.
void show_intro_text(screen::WindowKit& wk, const frame::ColourScheme& colours, const std::string& text,
                     const std::string& title) {
  const uint8_t attr = colours.attr_title;
  const screen::WindowHandle intro_window = wk.window_define(9, 12, 21, 66);
  wk.window_save_under();
  wk.window_set_attribute(attr);
  wk.window_set_border(screen::kBorderSingle, attr);
  wk.window_set_title(0, -1, title, attr);
  wk.window_activate(intro_window);
  wk.window_clear(0);

  for (const quizrules::IntroWord& word : quizrules::lay_out_intro(text).words)
    wk.window_write(word.row, word.column, word.text);

  wk.window_write(10, 1, "Press Any Key To Continue...");
  // Holds the window open; which key was pressed is ignored.
  wk.key_read();
  wk.window_deactivate(intro_window);
  wk.window_close(intro_window);
}

}  // namespace quizdata
