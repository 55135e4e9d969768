// The editing of one entry field's characters: the picture's rules, the
// cursor inside the field, insert and overwrite. No screen and no keys; the
// field-entry loop of the window kit drives it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

class FieldEditor {
 public:
  // `picture` may be shorter than the field (the rest takes any character);
  // a logical field without a picture takes Y, N, T and F.
  FieldEditor(std::string contents, std::string_view picture, bool logical);

  const std::string& contents() const { return contents_; }
  int width() const { return static_cast<int>(contents_.size()); }
  int cursor() const { return cursor_; }
  bool full() const { return cursor_ >= width(); }

  // Puts a typed character at the cursor and moves on; false when the
  // picture refuses it (nothing changes then).
  bool type(uint8_t ch, bool insert);
  void home() { cursor_ = 0; }
  void end();
  void left();
  void right();
  void backspace();
  void delete_at_cursor();
  void blank_to_end();
  // Pointing: the cursor to `position`, but not past the end of the text
  // (where End would put it); a yes/no field turns over (Y and N, T and F).
  void place(int position);
  void toggle();

 private:
  // The byte stored for `ch` at `position`, or -1 when it is refused.
  int accept(uint8_t ch, int position) const;

  std::string contents_;
  std::string picture_;
  bool logical_;
  int cursor_ = 0;
};

}  // namespace screen
