// Code page 437: the byte set of every text inside the program (table fields,
// screen cells, the printed sheet). Conversion to and from Unicode happens
// only at the edges: the terminal, the quiz authoring tool, error messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The glyph that a PC text screen shows for each byte, as a Unicode code
// point. The control range has its picture glyphs (0x10 is a right-pointing
// triangle, 0x18 an up arrow); byte 0 shows as a blank.
char32_t cp437_glyph(uint8_t byte);

// The byte whose glyph is `cp`, if code page 437 has one. Printable ASCII
// maps to itself; the picture glyphs of the control range map back to
// their control bytes.
std::optional<uint8_t> cp437_from_unicode(char32_t cp);

// Appends the UTF-8 form of `cp` to `out`.
void append_utf8(std::string& out, char32_t cp);

// CP437 bytes to UTF-8, each byte through cp437_glyph.
std::string cp437_to_utf8(std::string_view bytes);

// Decodes one UTF-8 sequence at the front of `in`. On success returns the
// code point and sets `used` to its length; a malformed or truncated
// sequence returns nullopt with `used` set to the bytes to skip (at least 1),
// or 0 when the input ends inside a sequence that may still complete.
std::optional<char32_t> decode_utf8(std::string_view in, size_t& used);

// UTF-8 to CP437. Returns false and sets `bad_offset` to the byte offset of
// the first character that is malformed or that code page 437 lacks.
bool utf8_to_cp437(std::string_view utf8, std::string& out, size_t& bad_offset);

}  // namespace text
