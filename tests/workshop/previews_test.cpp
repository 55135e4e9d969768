#include "workshop/previews.h"

#include <gtest/gtest.h>

#include "quizrules/intro_layout.h"
#include "quizrules/intro_text.h"

namespace {

quizrules::Quiz quiz_with(std::vector<std::string> intro, std::vector<std::string> clues) {
  quizrules::Quiz quiz;
  quiz.title = "Rome";
  quiz.intro = std::move(intro);
  quizrules::Item item;
  item.name1 = "Romulus";
  item.clues = std::move(clues);
  quiz.items.push_back(item);
  return quiz;
}

std::string text_at(const console::CellGrid& screen, int row, int column, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) out += static_cast<char>(screen.cells[row][column + static_cast<int>(i)].ch);
  return out;
}

// The introduction window as the game draws it: the layout's words at
// their places, the title on the border, in attr_title on colour.
TEST(Previews, IntroductionWindowAsTheGameDrawsIt) {
  const quizrules::Quiz quiz = quiz_with({"Every block hides a city.", "Answer early."}, {"x"});
  console::CellGrid screen;
  ASSERT_TRUE(workshop::preview_intro(quiz, &screen));
  EXPECT_EQ(text_at(screen, 9, 12 + (55 - 6) / 2, 6), " Rome ");
  const auto layout = quizrules::lay_out_intro(quizrules::intro_text_as_read(quizrules::intro_file_bytes(quiz.intro)));
  ASSERT_FALSE(layout.words.empty());
  for (const auto& w : layout.words) EXPECT_EQ(text_at(screen, 10 + w.row, 13 + w.column, w.text.size()), w.text);
  EXPECT_EQ(text_at(screen, 20, 14, 28), "Press Any Key To Continue...");
  EXPECT_EQ(screen.cells[11][14].attr, 0x71);
  EXPECT_FALSE(workshop::preview_intro(quiz_with({}, {"x"}), &screen));
}

// The clue window: one line or all, centred over the board, the points
// above it, in attr_clue_window.
TEST(Previews, ClueWindowFirstLineOrAll) {
  const quizrules::Quiz quiz = quiz_with({}, {"Founded on seven hills.", "Twin raised by a wolf."});
  console::CellGrid one, all;
  ASSERT_TRUE(workshop::preview_clues(quiz, 0, false, &one));
  ASSERT_TRUE(workshop::preview_clues(quiz, 0, true, &all));
  const int left = 38 - 23 / 2;  // the widest line is 23 long
  EXPECT_EQ(one.cells[1][left].ch, 0xC9);
  EXPECT_EQ(text_at(one, 2, left + 2, 23), "Founded on seven hills.");
  EXPECT_EQ(text_at(one, 3, left + 2, 22), std::string(22, ' '));
  EXPECT_EQ(text_at(all, 3, left + 2, 22), "Twin raised by a wolf.");
  EXPECT_EQ(text_at(one, 0, 36, 8), "100 Pts.");
  EXPECT_EQ(one.cells[2][left + 2].attr, 0x4F);
  EXPECT_FALSE(workshop::preview_clues(quiz, 1, false, &one));
}

}  // namespace
