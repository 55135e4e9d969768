// Every file operation of the game goes through the table kit's file
// system, so the disk's faults reach the game's rules: a file the disk does
// not show, or will not open, is treated as the game treats a missing one.
#include <gtest/gtest.h>

#include "harness/game_harness.h"
#include "xbase/file_system.h"

namespace harness {
namespace {

constexpr const char* kSetupPrompt = "Name Of Player 1";
constexpr const char* kIntroWords = "Seven hills";

Quiz rome() {
  Quiz quiz = numbered_quiz("Rome", "ROME", 20);
  quiz.intro = "Seven hills and a river.\r\n";
  return quiz;
}

TEST(FileFaults, AFileTheDiskHidesOrWillNotOpenCountsAsMissing) {
  struct Case {
    const char* what;
    const char* hidden;   // not found, not looked at, not listed
    const char* refused;  // found, but it cannot be opened
    Keys script;
    const char* shown;      // on some frame
    const char* not_shown;  // on none
  };
  const Case cases[] = {
      {"nothing", "", "", keys(Esc, Enter, 'k', Esc, Esc), kIntroWords, "Missing"},
      {"the catalogue hidden", "GW.DBF", "", keys('k'), "Error opening file GW.DBF.", "G R I D W I T"},
      {"the clue table hidden", "ROME4.DBF", "", keys(Esc, Enter, 'k', Esc), "Data Or Clue File Missing.",
       kSetupPrompt},
      {"the quiz data table hidden", "ROME1.DBF", "", keys(Esc, Enter, 'k', Esc), "Data Or Clue File Missing.",
       kSetupPrompt},
      {"the SEQUENCE index hidden", "ROME3.NTX", "", keys(Esc, Enter, 'k', Esc, Esc), "Indexing...", "Missing"},
      {"the introduction hidden", "ROME.TXT", "", keys(Esc, Enter, Esc, Esc), kSetupPrompt, kIntroWords},
      {"the introduction unreadable", "", "ROME.TXT", keys(Esc, Enter, Esc, Esc), kSetupPrompt, kIntroWords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDir dir;
    dir.write({rome()});
    xbase::FaultyFileSystem faulty(xbase::real_disk());
    if (*c.hidden) faulty.hide(c.hidden);
    if (*c.refused) faulty.refuse_open(c.refused);
    RunOptions o;
    o.file_system = &faulty;
    GameRun run(dir, c.script, o);
    EXPECT_NE(run.find_frame(c.shown), -1);
    EXPECT_EQ(run.find_frame(c.not_shown), -1);
    EXPECT_EQ(run.exit_code(), 0);
  }
}

}  // namespace
}  // namespace harness
