/*
 * Gives two independent hints about a table's text encoding: a lookup from the header's language
 * byte to a code page number, and a scan that tests whether bytes are UTF-8 with something beyond
 * ASCII in them. Neither keeps any state.
 */
#include "quizrules/code_pages.h"

#include <cstdint>
#include <string>

#include "platform/text/cp437.h"

namespace quizrules {

namespace {

struct LanguageByte {
  uint8_t byte;
  int code_page;
};

// The language bytes of the xBase programs that set them.
constexpr LanguageByte kLanguageBytes[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},
    {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},  {0x11, 437},  {0x12, 850},
    {0x13, 932},  {0x14, 850},  {0x15, 437},  {0x16, 850},   {0x17, 865},  {0x18, 437},  {0x19, 437},
    {0x1A, 850},  {0x1B, 437},  {0x1C, 863},  {0x1D, 850},   {0x1F, 852},  {0x22, 852},  {0x23, 852},
    {0x24, 860},  {0x25, 850},  {0x26, 866},  {0x37, 850},   {0x40, 852},  {0x4D, 936},  {0x4E, 949},
    {0x4F, 950},  {0x50, 874},  {0x57, 1252}, {0x58, 1252},  {0x59, 1252}, {0x64, 852},  {0x65, 866},
    {0x66, 865},  {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x78, 950},  {0x79, 949},  {0x7A, 936},
    {0x7B, 932},  {0x7C, 874},  {0x7D, 1255}, {0x7E, 1256},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006},
    {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},  {0xCC, 1257},
};

}  // namespace

int code_page_of_language_byte(int language) {
  for (const LanguageByte& l : kLanguageBytes)
    if (l.byte == language) return l.code_page;
  // The value is compared as an int, so one outside 0 to 255 also ends here, as does an unlisted
  // byte such as 0x1E.
  return 0;
}

bool looks_like_utf8(std::string_view text) {
  bool multibyte = false;
  size_t at = 0;
  while (at < text.size()) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    size_t used = 0;
    if (!text::decode_utf8(text.substr(at), used)) return false;
    multibyte = true;
    at += used;
  }
  // Pure ASCII gives false, since it reads the same either way: "abc" is false, the bytes C3 A9
  // are true, and a lone 0x82 has already failed to decode.
  return multibyte;
}

}  // namespace quizrules
