/*
 * Reads a quiz's introduction from disk through the C library and shows it in a window until a key
 * is pressed. The reader collects the raw bytes in blocks and passes them to
 * quizrules::intro_text_as_read. The display step hands that text to quizrules::lay_out_intro and
 * writes each word at the row and column it gets back.
 */
#include <cstdio>
#include <memory>

#include "quizdata/quiz_tables.h"
#include "quizrules/intro_layout.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool read_intro_text(const std::string& path, std::string& text) {
  text.clear();
  if (!xbase::file_exists(path)) return false;
  const std::string found = xbase::resolve_file_name(path);
  if (found.empty()) return false;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(found.c_str(), "rb"));
  if (!file) return false;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    // End of file and a read error both give a short count, so ferror tells them apart after the
    // loop. A file of exactly 4096 bytes takes a second pass that reads 0.
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return false;
  text = quizrules::intro_text_as_read(bytes);
  return true;
}

// The words where the layout puts them: eight lines of the window; what
// does not fit is not shown.
void show_intro_text(ProgramState& s, const std::string& text, const std::string& title) {
  screen::WindowKit& wk = s.wk;
  const uint8_t attr = s.colours.attr_title;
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
  wk.key_read();
  wk.window_deactivate(intro_window);
  wk.window_close(intro_window);
}
