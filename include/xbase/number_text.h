// Numbers as dBASE stores them in text: fields, STR() and numeric index keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

// Leading blanks skipped, an optional sign, then digits up to the first other
// character ("12.50" gives 12, blanks give 0); at most 127 characters looked at.
int32_t parse_leading_integer(std::string_view text);

// The same with an optional decimal part: the value of a numeric field.
double parse_number(std::string_view text);

// The value right-aligned in width characters with the given decimals,
// rounded half away from zero; all '*' when it does not fit.
std::string format_number(double value, int width, int decimals);

// format_number of an integer, in integer arithmetic (the same text).
std::string format_integer(int32_t value, int width, int decimals);

// The key of a numeric index: format_number with leading blanks made '0';
// for a negative value the sign made '0' too and every digit byte c turned
// into 0x5C - c, so that byte order is numeric order.
std::string numeric_key(double value, int width, int decimals);

// The numeric key of a field's text: the bytes of
// numeric_key(parse_number(text), width, decimals), in integer arithmetic
// where that gives the same bytes; written to out[0 .. width - 1].
void numeric_key_of_text(std::string_view text, int width, int decimals, char* out);

// The number a numeric key stands for.
double numeric_key_value(std::string_view key);

}  // namespace xbase
