#include <gtest/gtest.h>

#include "play/block_play.h"

namespace {

TEST(AnswerMatchesTest, Cases) {
  struct Case {
    const char* typed;
    const char* answer;
    bool expected;
  };
  const Case cases[] = {
      {"Julius Caesar", "Julius Caesar", true},
      {"julius caesar", "Julius Caesar", true},
      {"JULIUS CAESAR", "Julius Caesar", true},
      {" Julius Caesar", "Julius Caesar", false},  // a leading blank counts
      {"Julius  Caesar", "Julius Caesar", false},  // so do the blanks between words
      {"JuliusCaesar", "Julius Caesar", false},
      {"Julius Caesar.", "Julius Caesar", false},
      {"Julius Caesa", "Julius Caesar", false},
      {"", "", true},
      {"", "Rome", false},
      {"\x81" "ber", "\x9A" "ber", false},  // only a to z are folded
      {"\x81" "BER", "\x81" "ber", true},
      {"[", "{", false},  // 0x5B and 0x7B differ by 32 but are not letters
      {"@", "`", false},
      {" Nero", " nero", true},  // an empty first name leaves its blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer_matches(c.typed, c.answer), c.expected) << '"' << c.typed << "\" / \"" << c.answer << '"';
  }
}

TEST(WrongAnswerTest, ScoreAboveTenLosesTen) {
  const int16_t cases[][2] = {{15, 5}, {11, 1}, {10, 10}, {5, 5}, {0, 0}, {100, 90}, {245, 235}};
  for (const auto& c : cases) {
    int16_t score = c[0];
    apply_wrong_answer(score);
    EXPECT_EQ(score, c[1]) << "from " << c[0];
  }
}

}  // namespace
