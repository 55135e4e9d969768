/*
 * Converts text between UTF-8 and code page 437, one character at a time on the way in, and words
 * the refusal when a character has no usable byte. The checks stop at the first problem, so a
 * message names a single character.
 */
#include "quizrules/cp437_text.h"

#include <cstdio>

#include "platform/text/cp437.h"

namespace quizrules {
namespace {

std::string code_point_name(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

std::string describe_character(char32_t cp) {
  if (cp == U'\t') return "a tab (use blanks)";
  // Control characters are named by number alone, because putting them into the message as glyphs
  // would show nothing useful.
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return "the control character " + code_point_name(cp);
  std::string glyph;
  text::append_utf8(glyph, cp);
  return "the character \"" + glyph + "\" (" + code_point_name(cp) + ")";
}

}  // namespace

bool to_cp437(std::string_view utf8, std::string* out, std::string* message) {
  out->clear();
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t used = 0;
    std::optional<char32_t> cp = text::decode_utf8(utf8.substr(pos), used);
    if (!cp) {
      *message = "the text is not valid UTF-8";
      return false;
    }
    std::optional<uint8_t> byte = text::cp437_from_unicode(*cp);
    if (!byte) {
      *message = describe_character(*cp) + " is not in code page 437";
      return false;
    }
    if (*byte < 0x20) {
      *message = describe_character(*cp) + " would be stored as a control byte";
      // On this and the other failures `out` keeps the characters converted so far, so callers
      // must go by the result.
      return false;
    }
    *out += static_cast<char>(*byte);
    pos += used;
  }
  return true;
}

bool has_intro_only_trouble(std::string_view cp437, std::string* message) {
  for (char c : cp437) {
    // Where char is signed, 0x8D is negative; without the cast the comparison would never match.
    if (static_cast<uint8_t>(c) == 0x8D) {
      *message = "the character \"\xC3\xAC\" cannot be shown in an introduction (the game reads it as a soft line break)";
      return true;
    }
  }
  return false;
}

std::string to_utf8(std::string_view cp437) { return text::cp437_to_utf8(cp437); }

}  // namespace quizrules
