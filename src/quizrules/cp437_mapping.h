// Characters that code page 437 lacks, mapped to their nearest form in it:
// typographic quotes, dashes and spaces to plain ones, letters to the
// nearest letter it has (o with a double acute to o with a diaeresis, a
// with a tilde to a, L with a stroke to L).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizrules {

// What a character became, in UTF-8: {"’", "'"}; `to` is empty for a
// character left out (a soft hyphen, a zero-width space).
struct Cp437Change {
  std::string from;
  std::string to;
};

// The nearest code page 437 text for `cp` (UTF-8 of characters code page
// 437 has as printable bytes), or nothing when there is none.
std::optional<std::string> nearest_cp437(char32_t cp);

// `utf8` to code page 437, each character it lacks mapped to its nearest
// form. `changes` gets each distinct change once, in order. False, with
// `message` naming the first character that has no form (or a byte that is
// not UTF-8), when one is left; `out` then holds the rest, that character
// as '?'.
bool to_cp437_mapped(std::string_view utf8, std::string* out, std::vector<Cp437Change>* changes,
                     std::string* message);

// "’ became '", "a tab became a blank".
std::string describe(const Cp437Change& change);

}  // namespace quizrules
