#include "xbase/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace xbase {

namespace {

constexpr size_t kMaxLookedAt = 127;
constexpr unsigned char kComplementBase = 0x5C;  // negative key digit c is 0x5C - c
// numeric_key_of_text's integer arithmetic gives the bytes of the floating
// point path exactly below these bounds (that path rounds scaled + 1e-13 of
// it, which lifts a value near 5e12 by half a unit); beyond them it is used.
constexpr uint64_t kExactBelow = 1000000000000ull;
constexpr int kExactDecimals = 15;
// Twelve digits stay below kExactBelow.
constexpr int kExactWholeWidth = 12;
// An int32 with up to three decimals stays below kExactBelow units.
constexpr int kExactIntegerDecimals = 3;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t parse_leading_integer(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxLookedAt));
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t value = 0;  // wraps like the 32-bit arithmetic it stands for
  for (; i < text.size() && is_digit(text[i]); ++i) value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

double parse_number(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxLookedAt));
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && is_digit(text[i]); ++i, scale /= 10) value += (text[i] - '0') * scale;
  }
  return negative ? -value : value;
}

std::string format_number(double value, int width, int decimals) {
  if (width <= 0) return std::string();
  if (decimals < 0) decimals = 0;
  bool negative = value < 0;
  // Ten to the power of decimals by multiplication, exact to 10^22: the
  // game then needs nothing of the maths library (a library fewer to load).
  double scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  double scaled = std::fabs(value) * scale;
  scaled += scaled * 1e-13;  // 12.345 is 12.34499...; keep it at .345
  double rounded = std::floor(scaled + 0.5);
  if (!(rounded < 1e18)) return std::string(static_cast<size_t>(width), '*');
  auto digits_value = static_cast<unsigned long long>(rounded);
  std::string digits = std::to_string(digits_value);
  if (static_cast<int>(digits.size()) < decimals + 1)
    digits.insert(0, static_cast<size_t>(decimals + 1) - digits.size(), '0');
  if (decimals > 0) digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
  if (negative && digits_value != 0) digits.insert(0, 1, '-');
  if (static_cast<int>(digits.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

namespace {

// format_number's text of units / 10^decimals (units below kExactBelow),
// written to out[0 .. width - 1].
void write_fixed(uint64_t units, bool negative, int width, int decimals, char* out) {
  negative = negative && units != 0;
  // Digits from the right: the decimals, at least one before the point.
  char digits[24];
  int n = 0;
  for (; units != 0 || n <= decimals; units /= 10) {
    if (n == decimals && decimals > 0) digits[n++] = '.';
    digits[n++] = static_cast<char>('0' + units % 10);
  }
  if (negative) digits[n++] = '-';
  if (n > width) {
    std::fill(out, out + width, '*');
    return;
  }
  std::fill(out, out + width - n, ' ');
  for (int k = 0; k < n; ++k) out[width - 1 - k] = digits[k];
}

// Turns format_number's text into a numeric key in place.
void make_key(char* key, int width) {
  const bool negative = std::find(key, key + width, '-') != key + width;
  for (char* c = key; c != key + width; ++c) {
    if (*c == ' ' || *c == '-') *c = '0';
    if (negative && is_digit(*c)) *c = static_cast<char>(kComplementBase - static_cast<unsigned char>(*c));
  }
}

}  // namespace

std::string format_integer(int32_t value, int width, int decimals) {
  if (width <= 0 || decimals > kExactIntegerDecimals) return format_number(value, width, decimals);
  uint64_t units = value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
  for (int d = 0; d < decimals; ++d) units *= 10;
  std::string text(static_cast<size_t>(width), ' ');
  write_fixed(units, value < 0, width, std::max(decimals, 0), text.data());
  return text;
}

std::string numeric_key(double value, int width, int decimals) {
  std::string key = format_number(value, width, decimals);
  make_key(key.data(), static_cast<int>(key.size()));
  return key;
}

void numeric_key_of_text(std::string_view text, int width, int decimals, char* out) {
  if (width <= 0) return;
  // The common case, a whole number right-aligned in its field (blanks, then
  // digits to the end, at most 12 of them): the key is the text with its
  // blanks turned into zeros.
  if (decimals <= 0 && width <= kExactWholeWidth && text.size() == static_cast<size_t>(width)) {
    int k = 0;
    while (k < width && text[k] == ' ') ++k;
    int end = k;
    while (end < width && is_digit(text[end])) ++end;
    if (end == width) {
      std::fill(out, out + k, '0');
      std::copy(text.begin() + k, text.end(), out + k);
      return;
    }
  }
  const int d = decimals < 0 ? 0 : decimals;
  std::string_view t = text.substr(0, std::min(text.size(), kMaxLookedAt));
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  uint64_t units = 0;
  bool exact = d <= kExactDecimals;
  int fraction = 0;
  for (; exact && i < t.size() && is_digit(t[i]); ++i) {
    units = units * 10 + static_cast<uint64_t>(t[i] - '0');
    exact = units < kExactBelow;
  }
  if (exact && i < t.size() && t[i] == '.') {
    for (++i; exact && i < t.size() && is_digit(t[i]); ++i, ++fraction) {
      units = units * 10 + static_cast<uint64_t>(t[i] - '0');
      exact = units < kExactBelow && fraction < d;
    }
  }
  for (; exact && fraction < d; ++fraction) {
    units *= 10;
    exact = units < kExactBelow;
  }
  if (!exact) {
    const std::string key = numeric_key(parse_number(text), width, decimals);
    std::copy(key.begin(), key.end(), out);
    return;
  }
  write_fixed(units, negative, width, d, out);
  make_key(out, width);
}

double numeric_key_value(std::string_view key) {
  // A negative key starts with the complement of '0' (',').
  bool negative = !key.empty() && static_cast<unsigned char>(key[0]) < '0' && key[0] != '.';
  std::string text(key);
  if (negative) {
    for (char& c : text) {
      auto u = static_cast<unsigned char>(c);
      if (u >= kComplementBase - '9' && u <= kComplementBase - '0') c = static_cast<char>(kComplementBase - u);
    }
  }
  double value = parse_number(text);
  return negative ? -value : value;
}

}  // namespace xbase
