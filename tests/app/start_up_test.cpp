// Start-up and shut-down of the whole program: the command line, the box for
// a missing catalogue, the screen left behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/game_harness.h"

namespace harness {
namespace {

namespace fs = std::filesystem;

const char* const kBoxLines[] = {
    "Error opening file GW.DBF. If the data files",
    "are not in the current directory, specify",
    "the directory on the command line.",
    "For Example:  gridwit /media/quiz",
};

// Shut-down clears the main window (rows 0 to 23) in light grey, or the
// whole screen when start-up failed before the window set existed; the
// status line below was cleared by the header before.
void expect_cleared_and_given_back(const GameRun& run, int last_grey_row = 23) {
  const ScreenView last = run.screen();
  EXPECT_TRUE(last.blank(0, 0, 24, 79)) << last.dump();
  EXPECT_TRUE(last.all_attr(0, 0, last_grey_row, 79, 0x07));
  EXPECT_FALSE(last.cursor_hidden());
  EXPECT_EQ(last.cursor_row(), 0);
  EXPECT_EQ(last.cursor_column(), 0);
}

// A box of seven lines whose longest is 44 characters: rows 7 to 17,
// columns 15 to 64, its lines on rows 9 to 15 from column 18.
TEST(MissingCatalogue, BoxWithItsSevenLinesThenACleanExit) {
  DataDir dir;
  // A short relative name, so the box's width does not depend on where
  // the scratch folder is.
  RunOptions o;
  o.args = std::vector<std::string>{"data"};
  GameRun run(dir, keys('x'), o);
  EXPECT_EQ(run.exit_code(), 0);
  const ScreenView box = run.frame_with("Press Any Key...");
  const std::string path = "data/GW.DBF";
  EXPECT_EQ(box.text(9, 18, static_cast<int>(path.size())), path);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(box.text(10 + i, 18, 44).substr(0, std::string(kBoxLines[i]).size()), kBoxLines[i]);
  EXPECT_TRUE(box.blank(14, 16, 14, 63));
  EXPECT_EQ(box.text(15, 18, 16), "Press Any Key...");
  EXPECT_EQ(box.ch(7, 15), 0xC9);
  EXPECT_EQ(box.ch(17, 64), 0xBC);
  EXPECT_EQ(box.attr(9, 18), 0x0F);
  expect_cleared_and_given_back(run, 24);
  EXPECT_FALSE(dir.exists("GW.NTX"));
}

TEST(MissingCatalogue, WithoutArgumentTheNameStandsAlone) {
  DataDir dir;
  dir.write_catalogue({{"Rome", "ROME", 0, 0, false}});  // in data/, not in the current folder
  RunOptions o;
  o.args = std::vector<std::string>{};
  GameRun run(dir, keys(Enter), o);
  const ScreenView box = run.frame_with("Press Any Key...");
  EXPECT_EQ(box.text(9, 18, 7), "GW.DBF ");
}

TEST(MissingCatalogue, LongPathIsShortenedInItsMiddle) {
  DataDir dir;
  const std::string folder = "/nowhere/" + std::string(60, 'a') + "/" + std::string(40, 'b');
  RunOptions o;
  o.args = std::vector<std::string>{folder};
  GameRun run(dir, keys(Enter), o);
  const ScreenView box = run.frame_with("Press Any Key...");
  // 74 characters leave the box exactly the screen's width.
  EXPECT_EQ(box.ch(7, 0), 0xC9);
  EXPECT_EQ(box.ch(7, 79), 0xBB);
  const std::string line = box.text(9, 3, 74);
  EXPECT_EQ(line.substr(0, 10), "/nowhere/a");
  EXPECT_NE(line.find("..."), std::string::npos);
  EXPECT_EQ(line.substr(74 - 12), "bbbbb/GW.DBF");
}

TEST(MissingCatalogue, NonAsciiPathShowsInTheCodePage) {
  DataDir dir;
  RunOptions o;
  o.args = std::vector<std::string>{"/nowhere/caf\xC3\xA9"};
  GameRun run(dir, keys(Enter), o);
  EXPECT_TRUE(run.frame_with("Press Any Key...").contains("/nowhere/caf\x82/GW.DBF"));
}

// The data directory as the command line may name it; each run must find
// the catalogue and show the quiz menu.
TEST(CommandLine, EveryFormOfTheDataDirectoryFindsTheCatalogue) {
  DataDir dir;
  dir.write_catalogue({{"Rome", "ROME", 0, 0, false}});
  fs::create_directory_symlink(dir.data(), dir.root() + "/d");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string cwd;
  };
  const Case cases[] = {
      {"absolute", {dir.data()}, dir.work()},
      {"with its slash", {dir.data() + "/"}, dir.work()},
      {"relative", {"data"}, dir.root()},
      {"one letter is a folder", {"d"}, dir.root()},
      {"further arguments ignored", {dir.data(), "/nowhere", "x"}, dir.work()},
      {"the current folder", {}, dir.data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions o;
    o.args = c.args;
    o.cwd = c.cwd;
    GameRun run(dir, keys(Enter, Esc), o);
    EXPECT_EQ(run.find_frame("Error opening file"), -1);
    EXPECT_NE(run.find_frame_at(7, 24, "Rome"), -1);
    EXPECT_EQ(run.exit_code(), 0);
    expect_cleared_and_given_back(run);
  }
}

}  // namespace
}  // namespace harness
