/*
 * Cuts or pads a text in place, treating a negative length as 0 before the cast could make it
 * huge.
 */
#include "platform/text/blanks.h"

#include <cstddef>

namespace text {

void pad_with_blanks(std::string& text, int n) {
  if (n < 0) n = 0;
  text.resize(static_cast<size_t>(n), ' ');
}

}  // namespace text
