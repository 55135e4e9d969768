// The integer encoder of numeric keys against the floating point one it
// stands in for (numeric_key of parse_number): the same bytes for every
// field width, decimal count and sign, for well-formed field texts and for
// the odd ones other programs leave in a numeric field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/number_text.h"

namespace {

using xbase::numeric_key;
using xbase::numeric_key_of_text;
using xbase::parse_number;

std::string integer_key(const std::string& text, int width, int decimals) {
  std::string key(static_cast<size_t>(width), '?');
  numeric_key_of_text(text, width, decimals, key.data());
  return key;
}

void expect_same_key(const std::string& text, int width, int decimals) {
  ASSERT_EQ(integer_key(text, width, decimals), numeric_key(parse_number(text), width, decimals))
      << "text \"" << text << "\" width " << width << " decimals " << decimals;
}

// A field's text as the kit writes it: value right-aligned with its decimals.
std::string field_text(bool negative, uint64_t digits, int width, int decimals) {
  std::string text = std::to_string(digits);
  if (static_cast<int>(text.size()) < decimals + 1) text.insert(0, static_cast<size_t>(decimals + 1) - text.size(), '0');
  if (decimals > 0) text.insert(text.size() - static_cast<size_t>(decimals), 1, '.');
  if (negative) text.insert(0, 1, '-');
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

class Lcg {
 public:
  uint64_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return state_ >> 11;
  }

 private:
  uint64_t state_ = 99;
};

TEST(NumericKeyOfText, EqualsTheFloatingPointKeyForEveryWidthDecimalsAndSign) {
  Lcg random;
  for (int width = 1; width <= 20; ++width) {
    for (int decimals = 0; decimals < width && decimals <= 18; ++decimals) {
      for (bool negative : {false, true}) {
        // Every count of digits up to the width, at its edges and between.
        uint64_t top = 1;
        for (int digits = 1; digits <= std::min(width, 19); ++digits, top *= 10) {
          const uint64_t limit = top * 10 - 1;
          for (uint64_t value : {top - 1, top, top + 1, limit - 1, limit, random.next() % (limit + 1)}) {
            expect_same_key(field_text(negative, value, width, decimals), width, decimals);
            if (HasFatalFailure()) return;
          }
        }
        for (int i = 0; i < 300; ++i) {
          expect_same_key(field_text(negative, random.next() % 10000000000000000000ull, width, decimals), width,
                          decimals);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// Near 5e12 units the floating point path rounds up by one; the integer
// encoder leaves such values to it, so the keys stay as they always were.
TEST(NumericKeyOfText, KeepsTheFloatingPointRoundingOfLargeValues) {
  for (const char* text : {"4999999999999", "5000000000000", "9999999999999", "999999999999", "1000000000000",
                           "-5000000000001", "  4999999999.999", "123456789012.34"}) {
    for (int decimals : {0, 2, 3}) expect_same_key(text, 17, decimals);
  }
}

TEST(NumericKeyOfText, OddFieldTextsGiveTheSameKeys) {
  const char* texts[] = {"",       " ",       "-",        "+",        "-0",          "-0.00",   "0.000",
                         "12.5",   "12.345",  "12.3456",  "  .5",     "-.5",         "1-2",     "+7.10",
                         "****",   "  12 3",  "00012.30", "1e5",      "  -  5",      "9.995",   "-9.995",
                         "999.99", "1000.0",  "0.001",    "12.",      "-999999999",  "x12",     "1.2.3",
                         "   -12", "7       ", "-00000",  "+-1",      "99999999999999999999999"};
  for (const char* text : texts)
    for (int width = 1; width <= 12; ++width)
      for (int decimals = 0; decimals < width && decimals <= 4; ++decimals) expect_same_key(text, width, decimals);
}

// Every text of up to four characters over the digits, blank, sign and
// point, in fields of up to six characters.
TEST(NumericKeyOfText, EveryShortTextGivesTheSameKey) {
  const std::string alphabet = " -+.0159";
  std::string text;
  for (size_t length = 0; length <= 4; ++length) {
    size_t combinations = 1;
    for (size_t i = 0; i < length; ++i) combinations *= alphabet.size();
    for (size_t n = 0; n < combinations; ++n) {
      text.clear();
      for (size_t i = 0, k = n; i < length; ++i, k /= alphabet.size()) text.push_back(alphabet[k % alphabet.size()]);
      for (int width = 1; width <= 6; ++width)
        for (int decimals = 0; decimals < width; ++decimals) {
          expect_same_key(text, width, decimals);
          if (HasFatalFailure()) return;
        }
    }
  }
}

// The text table_put_number writes: format_integer against format_number.
TEST(FormatInteger, EqualsTheFloatingPointTextForEveryWidthDecimalsAndSign) {
  Lcg random;
  std::vector<int32_t> values = {0, 1, -1, 9, -9, 10, 999, 1000, -1000, 32767, -32768, 99999, 2147483647,
                                 -2147483647 - 1};
  for (int32_t p = 1; p < 1000000000; p *= 10) values.insert(values.end(), {p - 1, p, -p, 1 - p});
  for (int i = 0; i < 400; ++i) values.push_back(static_cast<int32_t>(static_cast<uint32_t>(random.next())));
  for (int width = -1; width <= 22; ++width)
    for (int decimals = -1; decimals <= 6 && decimals < std::max(width, 1); ++decimals)
      for (int32_t value : values)
        ASSERT_EQ(xbase::format_integer(value, width, decimals), xbase::format_number(value, width, decimals))
            << value << " width " << width << " decimals " << decimals;
}

}  // namespace
