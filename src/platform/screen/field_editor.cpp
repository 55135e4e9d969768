/*
 * Edits the text of one fixed-width field in place. Typing first passes the character through the
 * picture check, then overwrites or inserts it. Insertion and deletion shift the tail but keep the
 * length, so the width never changes. The cursor runs from 0 to the width, and only typing into
 * the last cell takes it to the width.
 */
#include "platform/screen/field_editor.h"

#include <algorithm>

namespace screen {

namespace {

uint8_t to_upper(uint8_t ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

}  // namespace

FieldEditor::FieldEditor(std::string contents, std::string_view picture, bool logical)
    : contents_(std::move(contents)), picture_(picture), logical_(logical) {}

int FieldEditor::accept(uint8_t ch, int position) const {
  // Past the picture's end p is 0, which a logical field treats as its own case: T and F pass
  // there, but not under 'Y'.
  const char p = position < static_cast<int>(picture_.size()) ? picture_[position] : 0;
  if (p == 'Y' || (logical_ && p == 0)) {
    const uint8_t u = to_upper(ch);
    if (u == 'Y' || u == 'N' || (p == 0 && (u == 'T' || u == 'F'))) return u;
    return -1;
  }
  if (p == '!') return to_upper(ch);
  return ch;  // 'X', other picture characters and no picture: as typed
}

bool FieldEditor::type(uint8_t ch, bool insert) {
  if (full()) return false;
  const int stored = accept(ch, cursor_);
  if (stored < 0) return false;
  if (insert) {
    // The last character drops off even if it is not blank: "ABCD" with X inserted at 1 becomes
    // "AXBC".
    contents_.insert(contents_.begin() + cursor_, static_cast<char>(stored));
    contents_.pop_back();
  } else {
    contents_[cursor_] = static_cast<char>(stored);
  }
  ++cursor_;
  return true;
}

void FieldEditor::end() {
  int last = width() - 1;
  while (last >= 0 && contents_[last] == ' ') --last;
  cursor_ = last < 0 ? 0 : std::min(last + 1, width() - 1);
}

void FieldEditor::place(int position) {
  // end() leaves the furthest allowed position in cursor_, which then serves as the upper bound:
  // in "AB   ", position 4 becomes 2.
  end();
  cursor_ = std::clamp(position, 0, cursor_);
}

void FieldEditor::toggle() {
  if (!logical_ || contents_.empty()) return;
  const bool yes_no = !picture_.empty() && picture_[0] == 'Y';
  switch (contents_[0]) {
    case 'Y': contents_[0] = 'N'; break;
    case 'N': contents_[0] = 'Y'; break;
    case 'T': contents_[0] = 'F'; break;
    case 'F': contents_[0] = 'T'; break;
    default: contents_[0] = yes_no ? 'Y' : 'T'; break;
  }
  cursor_ = 0;
}

void FieldEditor::left() {
  if (cursor_ > 0) --cursor_;
}

void FieldEditor::right() {
  if (cursor_ < width() - 1) ++cursor_;
}

void FieldEditor::backspace() {
  if (cursor_ == 0) return;
  // Stepping back first also brings a full field's cursor onto a real cell, so the deletion is not
  // refused.
  --cursor_;
  delete_at_cursor();
}

void FieldEditor::delete_at_cursor() {
  if (full()) return;
  contents_.erase(contents_.begin() + cursor_);
  contents_.push_back(' ');
}

void FieldEditor::blank_to_end() {
  for (int i = cursor_; i < width(); ++i) contents_[i] = ' ';
}

}  // namespace screen
