/*
 * Collects field definitions on the current window and then runs them as one form. The define
 * calls append to the window's field list and a picture applies to the latest entry, so it must be
 * set after its field. field_read_all takes the list away from the window, gives each field of
 * some width an editor with a working copy of its contents, and handles keys until one ends the
 * read. Edits stay in the editor until store copies them to the caller's string or flag, which
 * happens when the cursor leaves a field and when the read ends.
 */
#include <vector>

#include "platform/console/keys.h"
#include "platform/screen/field_editor.h"
#include "platform/screen/window_kit.h"
#include "platform/screen/window_store.h"

namespace screen {

using namespace console;

namespace {

bool logical_shows_yes_no(const Field& f) { return f.picture.find('Y') != std::string::npos; }

// A flag becomes one letter, with any non-zero value counting as on. A text is cut or filled with
// blanks to the field's width: under a four-character picture "ABCDEF" starts as "ABCD", and "AB"
// as "AB" with two blanks.
std::string initial_contents(const Field& f) {
  if (f.flag) {
    const bool on = *f.flag != 0;
    if (logical_shows_yes_no(f)) return on ? "Y" : "N";
    return on ? "T" : "F";
  }
  const size_t width = f.picture.empty() ? f.text->size() : f.picture.size();
  std::string contents = f.text->substr(0, width);
  contents.resize(width, ' ');
  return contents;
}

void store(const Field& f, const FieldEditor& e) {
  if (f.flag) {
    const char c = e.contents()[0];
    *f.flag = (c == 'Y' || c == 'T') ? 1 : 0;
    return;
  }
  // Exactly the field's width: whatever the buffer holds after it stays.
  const std::string& c = e.contents();
  // A buffer shorter than the field grows to its width. A longer one keeps its tail: "ABCDEFG"
  // edited through a four-wide field to "WXYZ" ends as "WXYZEFG".
  if (f.text->size() < c.size()) f.text->resize(c.size(), ' ');
  f.text->replace(0, c.size(), c);
}

// The field under the screen cell (row, column), or -1.
int field_at(const Window& w, const std::vector<Field>& fields, const std::vector<FieldEditor>& editors,
             int row, int column) {
  const Rect in = w.interior();
  for (size_t i = 0; i < fields.size(); ++i) {
    const int r = in.top + fields[i].row;
    const int c = in.left + fields[i].column;
    // Fields are placed relative to the interior, points are screen cells. A field 10 wide that
    // starts at screen column 75 answers only to columns 75 to 79 when the interior ends at 79.
    if (row == r && column >= c && column < c + editors[i].width() && column <= in.right) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

// Copied into each field as it is defined, so a change affects later fields only.
void WindowKit::field_set_attribute(uint8_t attr) { state_->current_window().field_attr = attr; }

namespace {

// The returned reference holds only until the next field is added, because the vector may move its
// elements; callers use it at once.
Field& add_field(Window& w, int row, int column) {
  Field& f = w.fields.emplace_back();
  f.row = row;
  f.column = column;
  f.attr = w.field_attr;
  return f;
}

}  // namespace

// Only the address of the buffer is kept, so the string must outlive the read.
void WindowKit::field_define_text(int row, int column, std::string& buffer) {
  add_field(state_->current_window(), row, column).text = &buffer;
}

void WindowKit::field_define_logical(int row, int column, int16_t& flag) {
  add_field(state_->current_window(), row, column).flag = &flag;
}

void WindowKit::field_set_point_key(int row, int column, int width, int key) {
  state_->current_window().point_keys.push_back({row, column, width, key});
}

void WindowKit::field_set_picture(std::string_view picture) {
  Window& w = state_->current_window();
  if (!w.fields.empty()) w.fields.back().picture = std::string(picture);
}

int WindowKit::field_read_all() {
  State& s = *state_;
  Window& w = s.current_window();
  std::vector<Field> fields;
  std::vector<FieldEditor> editors;
  for (Field& f : w.fields) {
    std::string contents = initial_contents(f);
    if (contents.empty()) continue;  // a field of no width cannot be edited
    editors.emplace_back(std::move(contents), f.picture, f.flag != nullptr);
    // The editor above must be built first, since this move empties f.picture. Both vectors grow
    // together, so one index means the same field in each, and a skipped field is in neither.
    fields.push_back(std::move(f));
  }
  w.fields.clear();
  const std::vector<Window::PointKey> point_keys = std::move(w.point_keys);
  w.point_keys.clear();
  if (fields.empty()) return 0;

  auto draw = [&](size_t i) {
    write_text(s, w, fields[i].row, fields[i].column, editors[i].contents(), fields[i].attr);
  };
  for (size_t i = 0; i < fields.size(); ++i) draw(i);

  const size_t last = fields.size() - 1;
  size_t at = 0;
  int ended_by = 0;
  while (ended_by == 0) {
    FieldEditor& e = editors[at];
    const Field& f = fields[at];
    s.grid.cursor_shape = s.insert_mode ? CursorShape::kHalfBlock : CursorShape::kUnderline;
    cursor_set(f.row, f.column + e.cursor());
    const int key = key_read();
    bool next = false;
    size_t go_to = at;
    if (is_point(key)) {
      // A field pointed at takes the cursor (a yes/no field turns over); a
      // point anywhere else changes nothing and the read goes on.
      const int i = field_at(w, fields, editors, point_row(key), point_column(key));
      if (i >= 0) {
        // Stores the field being left while f and e still refer to it; `at` changes on the next
        // line.
        store(f, e);
        at = static_cast<size_t>(i);
        FieldEditor& target = editors[at];
        if (fields[at].flag) {
          target.toggle();
          draw(at);
        } else {
          // From a screen column to an offset in the field: interior left 10, field column 5 and a
          // point at 18 give 3.
          target.place(point_column(key) - w.interior().left - fields[at].column);
        }
      } else {
        const Rect in = w.interior();
        for (const Window::PointKey& p : point_keys) {
          const int column = point_column(key) - in.left - p.column;
          if (point_row(key) - in.top == p.row && column >= 0 && column < p.width) {
            store(f, e);
            ended_by = p.key;
            break;
          }
        }
      }
      // Passes over the move at the foot of the loop, whose home() would undo the cursor place
      // just pointed at.
      continue;
    }
    if (key >= 32 && key <= 255) {
      if (e.type(static_cast<uint8_t>(key), s.insert_mode)) {
        draw(at);
        next = e.full();  // a field that becomes full acts as Enter
      } else {
        beep();
      }
      if (next) {
        store(f, e);
        // On the last field go_to becomes last + 1, which is no valid index, but ended_by is now
        // set and the foot of the loop then ignores go_to.
        if (at == last) ended_by = kKeyEnter;
        go_to = at + 1;
      }
    } else {
      switch (key) {
        case kKeyEnter:
        case kKeyTab:
        case kKeyCtrlB:
        case kKeyDown:
          store(f, e);
          if (at == last) ended_by = key;
          go_to = at + 1;
          break;
        case kKeyUp:
        case kKeyShiftTab:
        case kKeyCtrlZ:
          store(f, e);
          if (at > 0) go_to = at - 1;
          break;
        case kKeyCtrlHome:
          store(f, e);
          go_to = 0;
          break;
        case kKeyCtrlEnd:
          store(f, e);
          go_to = last;
          break;
        case kKeyHome:
        case kKeyCtrlA:
          e.home();
          break;
        case kKeyEnd:
        case kKeyCtrlF:
          e.end();
          break;
        case kKeyRight:
        case kKeyCtrlD:
          e.right();
          break;
        case kKeyLeft:
        case kKeyCtrlS:
          e.left();
          break;
        case kKeyBackspace:
          e.backspace();
          draw(at);
          break;
        case kKeyDel:
        case kKeyCtrlG:
          e.delete_at_cursor();
          draw(at);
          break;
        case kKeyCtrlY:
          e.blank_to_end();
          draw(at);
          break;
        case kKeyIns:
        case kKeyCtrlV:
          s.insert_mode = !s.insert_mode;
          break;
        default:
          if (key > 255 || key == kKeyEsc || key == kKeyCtrlW || key == kKeyCtrlQ) {
            store(f, e);
            ended_by = key;
          }
          break;  // any other control character is ignored
      }
    }
    // A move that leads nowhere, such as Up in the first field, leaves the cursor where it stands
    // instead of sending it home.
    if (ended_by == 0 && go_to != at) {
      at = go_to;
      editors[at].home();
    }
  }
  cursor_set(-1, -1);
  return ended_by;
}

}  // namespace screen
