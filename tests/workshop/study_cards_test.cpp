#include "workshop/study_cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Two pages of one player and a second player's sheet, as the game prints
// them (line feeds, form feeds, clue fields at their full width).
const char kSheet[] =
    "\n\n    Gridwit Study Sheet - Emperors                                           Ann\n"
    "    ----------------------------------------------------------------------------\n\n"
    "    1.) Crossed the Rubicon                                                   \n"
    "        Dictator for life                                                     \n"
    "        -> Julius Caesar\n\n"
    "    2.) Fiddled while Rome <burned> & sang                                    \n"
    "        -> Nero\n\n\f"
    "\n\n    Gridwit Study Sheet - Emperors                                           Bob\n"
    "    ----------------------------------------------------------------------------\n\n"
    "   12.) Lived on Capri\n"
    "        -> Tiberius\n\n\f";

TEST(StudyCards, EveryMissedItemOfASheetIsACard) {
  int items = 0;
  EXPECT_EQ(workshop::study_sheet_cards(kSheet, &items),
            "Crossed the Rubicon<br>Dictator for life\tJulius Caesar\n"
            "Fiddled while Rome &lt;burned&gt; &amp; sang\tNero\n"
            "Lived on Capri\tTiberius\n");
  EXPECT_EQ(items, 3);
}

// The sheets the game's own printing test expects: one card per answer
// line, whatever page the item's lines are on.
TEST(StudyCards, SheetsAsTheGamePrintsThem) {
  struct Case {
    const char* file;
    int items;
  } cases[] = {{"two_players.prn", 5}, {"page_break.prn", 2}, {"no_clue_lines.prn", 2}, {"long_title.prn", 1}};
  for (const Case& c : cases) {
    std::ifstream in(std::string(GRIDWIT_SOURCE_DIR) + "/tests/study/expected/" + c.file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty()) << c.file;
    int items = 0;
    const std::string cards = workshop::study_sheet_cards(bytes.str(), &items);
    EXPECT_EQ(items, c.items) << c.file;
    EXPECT_EQ(static_cast<int>(std::count(cards.begin(), cards.end(), '\n')), c.items) << c.file;
    EXPECT_EQ(cards.find("Gridwit Study Sheet"), std::string::npos) << c.file;
  }
  int items = 0;
  std::ifstream in(std::string(GRIDWIT_SOURCE_DIR) + "/tests/study/expected/two_players.prn", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string cards = workshop::study_sheet_cards(bytes.str(), &items);
  EXPECT_EQ(cards.substr(0, cards.find('\n')),
            "Crossed the Rubicon<br>Dictator for life<br>Killed on the Ides of March\tJulius Caesar");
}

TEST(StudyCards, CodePage437AndJunk) {
  int items = 0;
  // A sheet as printed: code page 437 bytes (0x82 is e with an acute accent).
  EXPECT_EQ(workshop::study_sheet_cards("    1.) Caf\x82\n        -> Ren\x82\n", &items), "Caf\xC3\xA9\tRen\xC3\xA9\n");
  EXPECT_EQ(items, 1);
  for (const std::string& junk : {std::string(), std::string("\0\xff\x01\n\n", 5), std::string("   x.) not an item\n   x\n"),
                                 std::string("    1.) never answered\n")}) {
    EXPECT_EQ(workshop::study_sheet_cards(junk, &items), "");
    EXPECT_EQ(items, 0);
  }
}

}  // namespace
