// What a table tells of its text encoding: the code page that its header's
// language byte names, and text that looks like UTF-8. The game reads and
// writes code page 437 only.
#pragma once

#include <string_view>

namespace quizrules {

// The code page that a language byte (table header byte 29) names: 437 for
// the bytes of code page 437, 0 for an unmarked table (0x00) and for bytes
// that name no code page known here.
int code_page_of_language_byte(int language);

// True when the text holds at least one multibyte UTF-8 sequence and is
// UTF-8 throughout: text from a UTF-8 export rather than code page 437, in
// which such byte pairs (a box-drawing corner then a symbol) are rare.
bool looks_like_utf8(std::string_view text);

}  // namespace quizrules
