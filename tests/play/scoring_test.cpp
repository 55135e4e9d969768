#include <gtest/gtest.h>

#include "play/block_play.h"
#include "play/scoring.h"

namespace {

using namespace play;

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

// The texts the players read say what the rules count.
TEST(ScoringTest, PointsAndTheBonusText) {
  EXPECT_EQ(line_bonus_text(), "50 Point Bonus!");
  int16_t value = kFullPoints;
  for (int line = 2; line <= 20; ++line) value = point_value_after_a_line(value);
  EXPECT_EQ(value, 5);  // the twentieth and last clue line
}

}  // namespace
