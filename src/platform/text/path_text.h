// Linux paths on the CP437 screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The path as the screen can show it: UTF-8 turned into CP437 ('?' for a
// character the code page lacks and for bytes that are not UTF-8) and, when
// longer than max_length, its middle replaced by "..." so that its start and
// its file name stay readable.
std::string path_for_screen(std::string_view path, size_t max_length);

}  // namespace text
