#include "quizrules/cp437_mapping.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/cp437.h"
#include "quizrules/cp437_text.h"

namespace quizrules {
namespace {

// `to` is UTF-8. An empty `to` means that the character is dropped, which differs from having no
// entry at all.
struct Mapped {
  char32_t cp;
  const char* to;
};

// Typographic characters and symbols, and the spaces a blank stands for.
// Sorted by code point.
constexpr Mapped kTypographic[] = {
    {0x09, " "},       {0xA0, " "},       {0xA6, "|"},       {0xA9, "(c)"},     {0xAD, ""},        {0xAE, "(R)"},
    {0xB4, "'"},       {0xB8, ","},       {0xD7, "x"},       {0x2000, " "},     {0x2001, " "},     {0x2002, " "},
    {0x2003, " "},     {0x2004, " "},     {0x2005, " "},     {0x2006, " "},     {0x2007, " "},     {0x2008, " "},
    {0x2009, " "},     {0x200A, " "},     {0x200B, ""},      {0x200C, ""},      {0x200D, ""},      {0x2010, "-"},
    {0x2011, "-"},     {0x2012, "-"},     {0x2013, "-"},     {0x2014, "-"},     {0x2015, "-"},     {0x2018, "'"},
    {0x2019, "'"},     {0x201A, "'"},     {0x201B, "'"},     {0x201C, "\""},    {0x201D, "\""},    {0x201E, "\""},
    {0x201F, "\""},    {0x2020, "+"},     {0x2022, "*"},     {0x2026, "..."},   {0x202F, " "},     {0x2030, "%."},
    {0x2032, "'"},     {0x2033, "\""},    {0x2039, "<"},     {0x203A, ">"},     {0x2044, "/"},     {0x205F, " "},
    {0x2060, ""},      {0x20AC, "EUR"},   {0x2122, "TM"},    {0x2212, "-"},     {0x2215, "/"},     {0x2217, "*"},
    {0x3000, " "},     {0xFEFF, ""},
};

// The base letter of each of U+00C0 .. U+017F ('\0': none); "Th", "IJ",
// "OE" ... come from kLigatures.
constexpr char kLatin1Letters[] =  // U+00C0 .. U+00FF
    "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs" "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty";
// Indexed by the code point less 0x100, so U+0141 takes position 65, 'L'. Code points that
// kLigatures answers still need a letter here, or all later positions would shift.
constexpr char kExtendedA[] =  // U+0100 .. U+017F
    "AaAaAaCcCcCcCcDd" "DdEeEeEeEeEeGgGg" "GgGgHhHhIiIiIiIi" "IiJjJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo" "OoOoRrRrRrSsSsSs" "SsTtTtTtUuUuUuUu" "UuUuWwYyYZzZzZzs";

// Searched before the letter strings, which would otherwise give a plain 'O' for U+0150 and a
// single 'T' for U+00DE.
constexpr Mapped kLigatures[] = {{0xDE, "Th"}, {0xFE, "th"}, {0x132, "IJ"}, {0x133, "ij"}, {0x152, "OE"},
                                 {0x153, "oe"}, {0x150, "\xC3\x96"}, {0x151, "\xC3\xB6"},  // Ő ő: Ö ö
                                 {0x170, "\xC3\x9C"}, {0x171, "\xC3\xBC"}};                // Ű ű: Ü ü

// Latin Extended-B and Additional letters met in European names.
constexpr Mapped kMore[] = {{0x218, "S"}, {0x219, "s"}, {0x21A, "T"}, {0x21B, "t"}, {0x1E9E, "SS"}};

const char* find(const Mapped* begin, const Mapped* end, char32_t cp) {
  for (const Mapped* m = begin; m != end; ++m)
    if (m->cp == cp) return m->to;
  return nullptr;
}

// A byte below 0x20 would act as a control code, so such a character is treated as one that the
// page lacks.
bool printable_in_cp437(char32_t cp) {
  const std::optional<uint8_t> byte = text::cp437_from_unicode(cp);
  return byte && *byte >= 0x20;
}

std::string code_point_name(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

}  // namespace

// An empty string and nothing are different answers: the first leaves the character out, the
// second makes to_cp437_mapped fail.
std::optional<std::string> nearest_cp437(char32_t cp) {
  if (const char* to = find(std::begin(kTypographic), std::end(kTypographic), cp)) return std::string(to);
  if (const char* to = find(std::begin(kLigatures), std::end(kLigatures), cp)) return std::string(to);
  if (const char* to = find(std::begin(kMore), std::end(kMore), cp)) return std::string(to);
  char base = '\0';
  if (cp >= 0xC0 && cp <= 0xFF) base = kLatin1Letters[cp - 0xC0];
  if (cp >= 0x100 && cp <= 0x17F) base = kExtendedA[cp - 0x100];
  if (base != '\0') return std::string(1, base);
  return std::nullopt;
}

bool to_cp437_mapped(std::string_view utf8, std::string* out, std::vector<Cp437Change>* changes,
                     std::string* message) {
  // Only `out` is cleared. `changes` is added to, so one list can collect the changes of many
  // texts.
  out->clear();
  bool whole = true;
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t used = 0;
    const std::optional<char32_t> cp = text::decode_utf8(utf8.substr(pos), used);
    if (!cp) {
      // `whole` is still true only at the first trouble, which keeps later ones from replacing its
      // message.
      if (whole) *message = "the text is not valid UTF-8";
      whole = false;
      *out += '?';
      // At least one byte is passed over, as a decode that used none would otherwise repeat
      // forever.
      pos += std::max<size_t>(used, 1);
      continue;
    }
    const std::string glyph(utf8.substr(pos, used));
    pos += used;
    // A no-break space has a byte of its own, but it is a blank to a reader.
    if (*cp != 0xA0 && printable_in_cp437(*cp)) {
      *out += static_cast<char>(*text::cp437_from_unicode(*cp));
      continue;
    }
    const std::optional<std::string> to = nearest_cp437(*cp);
    if (!to) {
      if (whole) {
        // Covers the codes below 0x20, 0x7F and 0x80 to 0x9F, which have no glyph worth quoting in
        // the message. A tab does not get here, since kTypographic makes it a blank.
        const bool control = *cp < 0x20 || *cp == 0x7F || (*cp >= 0x80 && *cp < 0xA0);
        *message = control ? "the control character " + code_point_name(*cp) + " has no place in a quiz"
                           : "\"" + glyph + "\" (" + code_point_name(*cp) +
                                 ") has no form in code page 437, which the game shows; change it";
      }
      whole = false;
      *out += '?';
      continue;
    }
    // The replacement is UTF-8 as well: for U+0150 it is the two bytes of U+00D6, which have to
    // become one byte of the page.
    std::string cp437;
    std::string ignored;
    to_cp437(*to, &cp437, &ignored);
    *out += cp437;
    // Compared by `from` alone, which is enough because a character has one fixed replacement.
    const Cp437Change change{glyph, *to};
    if (std::none_of(changes->begin(), changes->end(),
                     [&](const Cp437Change& c) { return c.from == change.from; }))
      changes->push_back(change);
  }
  return whole;
}

// The tab and the no-break space also have " " as their `to`, so they are tested before the
// general blank case.
std::string describe(const Cp437Change& change) {
  if (change.from == "\t") return "a tab became a blank";
  if (change.from == "\xC2\xA0") return "a no-break space became a blank";
  if (change.to == " ") return "a wide or narrow space became a blank";
  if (change.to.empty()) return "an invisible character (" + change.from + ") was left out";
  return change.from + " became " + change.to;
}

}  // namespace quizrules
