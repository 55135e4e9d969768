#include <cstdio>
#include <memory>

#include "quizdata/quiz_tables.h"

namespace {

constexpr int kLastTextRow = 8;
constexpr int kLineLimit = 51;  // a word may not pass interior column 50
constexpr size_t kLongestWord = 51;
constexpr char kSoftReturn = static_cast<char>(0x8D);
constexpr char kEndOfText = 26;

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
  char buffer[4096];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    for (size_t i = 0; i < n; ++i) {
      if (buffer[i] == kEndOfText) return true;
      if (buffer[i] != '\r') text += buffer[i];
    }
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) {
    text.clear();
    return false;
  }
  return true;
}

// Words are filled into eight lines of the window; a line end in the text
// ends the line, a soft return before it joins the lines. What does not fit
// is not shown.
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

  size_t pos = 0;
  int column = 1;
  int row = 1;
  bool text_ends = false;
  while (!text_ends) {
    std::string word;
    bool ended_by_line_feed = false;
    bool after_soft_return = false;
    for (;;) {
      if (pos == text.size()) {
        text_ends = true;
        break;
      }
      const char b = text[pos++];
      if (b == ' ') break;
      if (b == '\n') {
        ended_by_line_feed = !after_soft_return;
        break;
      }
      if (b == kSoftReturn) {
        after_soft_return = true;
        continue;
      }
      after_soft_return = false;
      word += b;
      if (word.size() == kLongestWord) {
        text_ends = true;
        break;
      }
    }
    word += ' ';
    const int length = static_cast<int>(word.size());
    if (column + length > kLineLimit) {
      column = 1;
      ++row;
    }
    if (row > kLastTextRow) break;
    wk.window_write(row, column, word);
    column += length;
    if (ended_by_line_feed) {
      column = 1;
      ++row;
    }
  }

  wk.window_write(10, 1, "Press Any Key To Continue...");
  wk.key_read();
  wk.window_deactivate(intro_window);
  wk.window_close(intro_window);
}
