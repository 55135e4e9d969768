#include "workshop/study_cards.h"

#include <gtest/gtest.h>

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

TEST(StudyCards, CodePage437AndJunk) {
  int items = 0;
  // A sheet as printed: code page 437 bytes (0x82 is e with an acute accent).
  EXPECT_EQ(workshop::study_sheet_cards("    1.) Caf\x82\n        -> Ren\x82\n", &items), "Caf\xC3\xA9\tRen\xC3\xA9\n");
  EXPECT_EQ(items, 1);
  for (const std::string& junk : {std::string(), std::string("\0\xff\x01\n\n", 5), std::string("   x.) no\n        -> a\n"),
                                 std::string("    1.) never answered\n")}) {
    EXPECT_EQ(workshop::study_sheet_cards(junk, &items), "");
    EXPECT_EQ(items, 0);
  }
}

}  // namespace
