// UTF-8 source text to the code page 437 bytes that the tables hold, with a
// message that names the character when that cannot be done.
#pragma once

#include <string>
#include <string_view>

namespace quizrules {

// Converts `utf8`. Characters that would become control bytes (below 32)
// are refused too: the study sheet sends texts to the printer as they are.
bool to_cp437(std::string_view utf8, std::string* out, std::string* message);

// The characters that an introduction text cannot show: 0x8D is the soft
// line break that the game drops wherever it stands.
bool has_intro_only_trouble(std::string_view cp437, std::string* message);

std::string to_utf8(std::string_view cp437);

}  // namespace quizrules
