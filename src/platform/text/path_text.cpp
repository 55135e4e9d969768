/*
 * Turns each decoded character of a path into one CP437 byte and only then shortens the text, so
 * max_length counts screen cells, not UTF-8 bytes.
 */
#include "platform/text/path_text.h"

#include <optional>

#include "platform/text/cp437.h"

namespace text {

std::string path_for_screen(std::string_view path, size_t max_length) {
  std::string shown;
  while (!path.empty()) {
    size_t used = 0;
    std::optional<char32_t> cp = decode_utf8(path, used);
    // Without this the loop would never advance; the whole unfinished rest becomes a single '?'.
    if (used == 0) used = path.size();  // cut short at the end
    // Control characters would show as picture glyphs: they get '?' too.
    const bool printable = cp && *cp >= 0x20 && *cp != 0x7F;
    std::optional<uint8_t> byte = printable ? cp437_from_unicode(*cp) : std::nullopt;
    shown += byte ? static_cast<char>(*byte) : '?';
    path.remove_prefix(used);
  }
  if (shown.size() <= max_length) return shown;
  if (max_length <= 3) return shown.substr(0, max_length);
  // With max_length 10, keep is 7: 3 bytes from the start, the dots, then 4 from the end.
  const size_t keep = max_length - 3;
  const size_t head = keep / 2;
  const size_t tail = keep - head;
  return shown.substr(0, head) + "..." + shown.substr(shown.size() - tail);
}

}  // namespace text
