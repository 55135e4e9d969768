// The real gridwit binary started without a data directory where there is
// no catalogue: the player's own folder, made from the sample quizzes on the
// first run and kept; a named folder, or a catalogue in the current
// directory, as always.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/tmux_session.h"
#include "harness/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using gwtest::contents;
using gwtest::shell_quoted;
using gwtest::TmuxSession;
using gwtest::wait_until;

const std::string kGridwit = std::string(GRIDWIT_BINARY_DIR) + "/gridwit";
const std::string kSampleData = std::string(GRIDWIT_BINARY_DIR) + "/sample-data";
const char* const kSampleTitles[] = {"Authors and Their Books", "Chemical Elements", "Inventors and Inventions",
                                     "Painters and Paintings", "World Capitals"};

class OwnFolderInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gwtest::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(kGridwit)) GTEST_SKIP() << "the game is not built";
    ASSERT_TRUE(scratch_.made());
    fs::create_directories(home());
    fs::create_directories(work());
  }

  std::string home() const { return scratch_.file("home"); }
  std::string work() const { return scratch_.file("work"); }
  std::string own() const { return home() + "/.local/share/gridwit/quizzes"; }

  // One run of the game in `folder` with `arguments`, a home of its own and
  // its standard error in run.err.
  void start(const TmuxSession& t, const std::string& folder, const std::string& arguments) const {
    fs::remove(folder + "/run.err");
    t.start(folder, "unset XDG_DATA_HOME; HOME=" + shell_quoted(home()) + " " + shell_quoted(kGridwit) + " " +
                        arguments + " 2> run.err; echo \"exit=$?\"; sleep 60");
  }

  // From the title to the menu of the sample quizzes and out with Esc.
  static void title_menu_and_out(const TmuxSession& t) {
    ASSERT_TRUE(t.shows("G R I D W I T")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.shows("Select Quiz")) << t.screen();
    for (const char* title : kSampleTitles) EXPECT_NE(t.screen().find(title), std::string::npos) << title;
    t.keys("Escape");
    ASSERT_TRUE(t.shows("exit=0")) << t.screen();
  }

  harness::ScratchFolder scratch_{"gridwit-own"};
};

TEST_F(OwnFolderInTmux, TheFirstRunMakesTheFolderSaysWhereOnceAndTheNextRunKeepsIt) {
  {
    TmuxSession t("gw-own", "game");
    start(t, work(), "");
    ASSERT_TRUE(t.shows("G R I D W I T")) << t.screen();
    // Said before the screen started, in one line.
    EXPECT_EQ(contents(work() + "/run.err"), "gridwit: made your quiz folder " + own() + "\n");
    title_menu_and_out(t);
  }
  ASSERT_TRUE(fs::exists(own() + "/GW.DBF"));
  std::ofstream(own() + "/mine.quiz") << "kept\n";
  {
    TmuxSession t("gw-own", "game");
    start(t, work(), "");
    title_menu_and_out(t);
    EXPECT_EQ(contents(work() + "/run.err"), "");
  }
  EXPECT_TRUE(fs::exists(own() + "/mine.quiz"));
  // Only the game's own error file is where it was started.
  for (const auto& entry : fs::directory_iterator(work())) EXPECT_EQ(entry.path().filename(), "run.err");
}

TEST_F(OwnFolderInTmux, ANamedFolderOrACatalogueHereIsPlayedAsAlways) {
  {
    // A named folder without a catalogue: the box of the missing catalogue.
    TmuxSession t("gw-own", "game");
    start(t, work(), "nowhere");
    ASSERT_TRUE(t.shows("Error opening file GW.DBF")) << t.screen();
    EXPECT_NE(t.screen().find("nowhere/GW.DBF"), std::string::npos) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.shows("exit=0")) << t.screen();
    EXPECT_EQ(contents(work() + "/run.err"), "");
  }
  if (fs::exists(kSampleData + "/GW.DBF")) {
    // A catalogue in the current directory is played there.
    const std::string here = scratch_.file("here");
    fs::copy(kSampleData, here, fs::copy_options::recursive);
    TmuxSession t("gw-own", "game");
    start(t, here, "");
    title_menu_and_out(t);
    EXPECT_EQ(contents(here + "/run.err"), "");
  }
  EXPECT_FALSE(fs::exists(home() + "/.local")) << "a folder was made in the home";
}

}  // namespace
