// A game played with the real binary in tmux, on a quiz whose deal is known:
// a right answer, a wrong one, a reveal, Esc, and the study sheet printed
// through GRIDWIT_PRINTER into a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "harness/scratch_folder.h"
#include "signals/tmux_game.h"

namespace {

namespace fs = std::filesystem;
using gwtest::contents;
using gwtest::kGridwitBinary;
using gwtest::QuizItem;
using gwtest::shell_quoted;
using gwtest::TmuxSession;

class PlayInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gwtest::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(kGridwitBinary)) GTEST_SKIP() << "the game is not built";
  }

  // A fresh folder with the quiz, the game started in the pane with the
  // printer named, and the way to the board of one player with all three
  // options on.
  void to_the_board(const TmuxSession& pane, const std::vector<QuizItem>& items, const std::string& printer) {
    scratch_ = std::make_unique<harness::ScratchFolder>("gridwit-play");
    ASSERT_TRUE(scratch_->made());
    folder_ = scratch_->path();
    gwtest::write_quiz(folder_ + "/data", items);
    pane.start(folder_, "GRIDWIT_PRINTER=" + shell_quoted(printer) + " " + shell_quoted(kGridwitBinary) +
                            " data; echo \"exit=$?\"; sleep 60");
    ASSERT_TRUE(pane.shows("G R I D W I T")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Name Of Player 1")) << pane.screen();
    pane.type("ann");
    pane.keys("Enter Enter");
    pane.type("YYY");  // help list, one clue at a time, study sheet
    ASSERT_TRUE(pane.shows("F1=Help")) << pane.screen();
    ASSERT_TRUE(pane.shows("Emperors")) << pane.screen();
  }

  std::unique_ptr<harness::ScratchFolder> scratch_;  // a fresh one for each start
  std::string folder_;
};

TEST_F(PlayInTmux, RightWrongRevealEscAndThePrintedSheet) {
  std::vector<QuizItem> items = {
      {"Julius", "Caesar", {"Crossed the Rubicon", "Dictator for life"}},
      {"Nero", "", {"Fiddled while Rome burned", "Last of his line", "Son of Agrippina"}},
      {"Hadrian", "", {"Built a wall"}},
  };
  for (int k = 4; k <= 16; ++k) {
    items.push_back({"Name " + std::to_string(k), "Item", {"Clue of item " + std::to_string(k)}});
  }
  TmuxSession pane("gridwit-play", "play");
  const harness::ScratchFolder sheet_scratch("gridwit-sheet");
  ASSERT_TRUE(sheet_scratch.made());
  const std::string sheet_folder = sheet_scratch.path();
  const std::string sheet = sheet_folder + "/sheet.prn";
  ASSERT_NO_FATAL_FAILURE(to_the_board(pane, items, sheet));

  // Block 1, right on the first line: 100.
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("100 Pts.")) << pane.screen();
  EXPECT_NE(pane.screen().find("Crossed the Rubicon"), std::string::npos);
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Answer:")) << pane.screen();
  pane.type("julius caesar");
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Ann   100")) << pane.screen();

  // Block 2, wrong: 90, the next line at 95 Pts.; Esc leaves it missed.
  pane.keys("Right Enter");
  ASSERT_TRUE(pane.shows("Fiddled while Rome burned")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Answer:")) << pane.screen();
  pane.type("Brutus");
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("95 Pts.")) << pane.screen();
  EXPECT_NE(pane.screen().find("Last of his line"), std::string::npos);
  EXPECT_NE(pane.screen().find("Ann    90"), std::string::npos) << pane.screen();
  pane.keys("Escape");
  ASSERT_TRUE(pane.hides("Pts.")) << pane.screen();
  EXPECT_NE(pane.screen().find("Ann    90"), std::string::npos) << pane.screen();

  // Block 3 revealed: its name on the board, no points.
  pane.keys("Right ?");
  ASSERT_TRUE(pane.shows("Hadrian")) << pane.screen();
  // Block 1 shows its names once the cursor has left it.
  EXPECT_NE(pane.row(2).find("Julius"), std::string::npos) << pane.screen();

  // Esc: the result, then the study sheet.
  pane.keys("Escape");
  ASSERT_TRUE(pane.shows("Quiz Over!")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Print Study Sheet?:")) << pane.screen();
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Select Quiz")) << pane.screen();
  pane.keys("Escape");
  ASSERT_TRUE(pane.shows("exit=0")) << pane.screen();

  std::string title = "Gridwit Study Sheet - Emperors";
  title.resize(76, ' ');
  title.replace(73, 3, "Ann");
  std::string expected = "\n\n    " + title + "\n    " + std::string(76, '-') + "\n\n";
  auto clue = [](const std::string& text) {
    std::string line = text;
    line.resize(40, ' ');
    return line + "\n";
  };
  expected += "    1.) " + clue("Fiddled while Rome burned");
  expected += "        " + clue("Last of his line");
  expected += "        " + clue("Son of Agrippina");
  expected += "        -> Nero \n\n\f";
  EXPECT_EQ(contents(sheet), expected);
}

// A print command that fails and a destination that cannot be opened, with
// the real printer layer: the game says so and goes on.
TEST_F(PlayInTmux, PrinterErrorAndPrinterNotReady) {
  struct Case {
    const char* printer;
    const char* message;
    const char* answer;  // to the message
  };
  const Case cases[] = {
      {"|false", "Printer Error - Study Sheet Not Printed.", "Enter"},
      {"|sh -c 'exec 0<&-; sleep 0.2'", "Printer Error - Study Sheet Not Printed.", "Enter"},
      {"/nonexistent-folder/sheet.prn", "Printer Not Ready, Retry?", "N"},
  };
  std::vector<QuizItem> items;
  for (int k = 1; k <= 16; ++k) items.push_back({"Name " + std::to_string(k), "", {"One", "Two"}});
  for (const Case& c : cases) {
    TmuxSession pane("gridwit-play", "play");
    ASSERT_NO_FATAL_FAILURE(to_the_board(pane, items, c.printer)) << c.printer;
    // A miss, Esc on the board, yes to the sheet.
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("100 Pts.")) << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.hides("Pts.")) << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.shows("Print Study Sheet?:")) << c.printer << "\n" << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows(c.message)) << c.printer << "\n" << pane.screen();
    pane.keys(c.answer);
    ASSERT_TRUE(pane.shows("Select Quiz")) << c.printer << "\n" << pane.screen();
    pane.keys("Escape");
    ASSERT_TRUE(pane.shows("exit=0")) << c.printer << "\n" << pane.screen();
  }
}

}  // namespace
