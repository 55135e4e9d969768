// Blank padding of fixed-width texts (menu entries, fields).
#pragma once

#include <string>

namespace text {

// Makes `text` exactly `n` characters long (0 when n is negative): cut, or
// filled with blanks.
void pad_with_blanks(std::string& text, int n);

}  // namespace text
