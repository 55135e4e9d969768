/*
 * Shows a centred, framed box over the screen, waits for one key and returns it. The box is an
 * ordinary window that is defined, styled, activated, written and closed within one call, and the
 * caller's current window is selected again at the end.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/screen/window_kit.h"
#include "platform/screen/window_store.h"

namespace screen {

namespace {

int show_box(WindowKit& kit, std::string_view title, std::vector<std::string_view> lines) {
  // With no lines the title becomes the only line of text and the frame stays untitled.
  if (lines.empty()) {
    lines.push_back(title);
    title = {};
  }
  const int n = static_cast<int>(lines.size());
  size_t longest = title.size();
  for (std::string_view line : lines) longest = std::max(longest, line.size());
  const int l = static_cast<int>(longest);
  // Floor division keeps the box centred even when it is wider than the screen.
  auto floor_half = [](int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
  const int top = floor_half(21 - n);
  // A longest line of 25 gives columns 25 to 55; one of 80 gives -3 to 82, clipped equally on both
  // sides.
  const int left = floor_half(75 - l);

  const WindowHandle previous = kit.window_current();
  const WindowHandle box = kit.window_define(top, left, top + n + 3, left + l + 5);
  kit.window_set_attribute(0x0F);
  kit.window_set_border(kBorderDouble, 0x0F);
  if (!title.empty()) kit.window_set_title(0, -1, title, 0x0F);
  // Must come before the activation, which copies the covered cells only if this is set.
  kit.window_save_under();
  kit.cursor_set(-1, -1);
  kit.window_activate(box);
  for (int k = 0; k < n; ++k) kit.window_write(k + 1, 2, lines[k]);
  const int key = kit.key_read();
  // Deactivating restores the screen; closing alone would leave the box standing there.
  kit.window_deactivate(box);
  kit.window_close(box);
  kit.window_select(previous);
  return key;
}

}  // namespace

int WindowKit::message_box(std::string_view title, std::initializer_list<std::string_view> lines) {
  return show_box(*this, title, std::vector<std::string_view>(lines));
}

int WindowKit::message_box_lines(std::string_view title, const std::vector<std::string>& lines) {
  return show_box(*this, title, std::vector<std::string_view>(lines.begin(), lines.end()));
}

}  // namespace screen
