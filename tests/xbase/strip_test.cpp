/*
 * Checks that strip_trailing_blanks cuts only spaces, and only at the end, keeping inner blanks
 * and a trailing tab.
 */
#include <gtest/gtest.h>

#include "xbase/table_kit.h"

namespace {

TEST(StripTrailingBlanks, RemovesOnlyCharacter32AtTheEnd) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"ROME    ", "ROME"}, {"", ""}, {"     ", ""}, {" a b ", " a b"}, {"tab\t", "tab\t"}};
  for (const auto& c : cases) EXPECT_EQ(xbase::strip_trailing_blanks(c.in), c.out) << c.in;
}

}  // namespace
