#include "quizrules/quiz_version.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace quizrules {
namespace {

// FNV-1a over every text with its length before it, so that no two
// different quizzes give the same stream of bytes.
class Digest {
 public:
  void text(std::string_view s) {
    number(s.size());
    for (char c : s) byte(static_cast<unsigned char>(c));
  }
  void number(uint64_t n) {
    for (int i = 0; i < 8; ++i) byte(static_cast<unsigned char>(n >> (8 * i)));
  }
  uint64_t value() const { return hash_; }

 private:
  void byte(unsigned char b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3ull;
  }
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::string quiz_version(const Quiz& quiz) {
  Digest d;
  d.text(quiz.title);
  std::string name = quiz.file_name;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  d.text(name);
  d.number(quiz.intro.size());
  for (const std::string& p : quiz.intro) d.text(p);
  d.number(quiz.items.size());
  for (const Item& item : quiz.items) {
    d.text(item.name1);
    d.text(item.name2);
    d.number(item.clues.size());
    for (const std::string& c : item.clues) d.text(c);
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(d.value()));
  return out;
}

}  // namespace quizrules
