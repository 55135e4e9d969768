// A run without a data directory, started where there is no catalogue: the
// player's own folder, made from the sample quizzes on the first run.
#include "app/player_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "harness/game_harness.h"

namespace {

using namespace app;

namespace fs = std::filesystem;

using Environment = std::map<std::string, std::string>;

// The lookup holds a reference to env, so the map must outlive it. An absent variable gives
// nullptr and an empty one gives "", which lets the cases tell the two apart.
EnvironmentLookup lookup_in(const Environment& env) {
  return [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

// XDG_DATA_HOME wins over HOME when it is absolute, a trailing slash is not doubled, and without a
// usable home the path is empty.
TEST(PlayerFolder, FromXdgDataHomeOrHome) {
  struct Case {
    Environment env;
    const char* expected;
  } cases[] = {
      {{{"XDG_DATA_HOME", "/data/anna"}, {"HOME", "/home/anna"}}, "/data/anna/gridwit/quizzes"},
      {{{"XDG_DATA_HOME", "/data/anna/"}, {"HOME", "/home/anna"}}, "/data/anna/gridwit/quizzes"},
      {{{"HOME", "/home/anna"}}, "/home/anna/.local/share/gridwit/quizzes"},
      {{{"HOME", "/home/anna/"}}, "/home/anna/.local/share/gridwit/quizzes"},
      // An empty or relative XDG_DATA_HOME is not used.
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/anna"}}, "/home/anna/.local/share/gridwit/quizzes"},
      {{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/anna"}}, "/home/anna/.local/share/gridwit/quizzes"},
      {{{"HOME", "/"}}, "/.local/share/gridwit/quizzes"},
      // No home to be had.
      {{}, ""},
      {{{"HOME", ""}}, ""},
      {{{"HOME", "anna"}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(player_folder_path(lookup_in(c.env)), c.expected) << c.expected;
}

// Runs in a scratch folder as the current directory, with a home of its own.
class DefaultFolderTest : public ::testing::Test {
 protected:
  // The current directory belongs to the whole process, so it is saved here and restored in
  // TearDown, which runs before dir_ is destroyed. HOME names a folder that is not created, so a
  // test can tell whether the code made it.
  void SetUp() override {
    before_ = fs::current_path();
    fs::create_directories(dir_.work());
    fs::current_path(dir_.work());
    env_["HOME"] = dir_.root() + "/home";
  }
  void TearDown() override { fs::current_path(before_); }

  // Spelled out by hand rather than taken from player_folder_path(), so a mistake there cannot
  // hide itself.
  std::string own() const { return dir_.root() + "/home/.local/share/gridwit/quizzes"; }
  // Reads env_ anew, so a test may change a variable between two runs.
  DefaultFolder run() { return default_data_folder(lookup_in(env_), "gridwit"); }

  harness::DataDir dir_;
  Environment env_;
  fs::path before_;
};

TEST_F(DefaultFolderTest, TheFirstRunMakesTheFolderOfTheSamplesAndSaysWhereTheNextOnlyPlaysIt) {
  const DefaultFolder first = run();
  EXPECT_EQ(first.data_directory, own());
  EXPECT_EQ(first.note, "gridwit: made your quiz folder " + own());
  for (const char* file : {"GW.DBF", "GW.NTX", "GW.DOC", "CAPITALS1.DBF", "AUTHORS4.DBF"})
    EXPECT_TRUE(fs::exists(own() + "/" + file)) << file;
  std::ofstream(own() + "/mine.quiz") << "kept\n";
  run_started(first);

  const DefaultFolder second = run();
  EXPECT_EQ(second.data_directory, own());
  EXPECT_EQ(second.note, "");
  EXPECT_TRUE(fs::exists(own() + "/mine.quiz"));
  // Nothing is written where the game was started.
  EXPECT_TRUE(fs::is_empty(dir_.work()));
}

// A first run that stopped before its screen (a wrong locale, no terminal)
// told where the folder is where no one may have seen it: the next runs
// tell it again, until one starts.
TEST_F(DefaultFolderTest, TheNewFolderIsToldUntilARunStarts) {
  const DefaultFolder first = run();
  ASSERT_EQ(first.note, "gridwit: made your quiz folder " + own());
  const DefaultFolder again = run();
  EXPECT_EQ(again.data_directory, own());
  EXPECT_EQ(again.note, first.note);
  run_started(again);
  EXPECT_EQ(run().note, "");
  EXPECT_FALSE(fs::exists(own() + ".new"));
}

TEST_F(DefaultFolderTest, XdgDataHomeNamesWhereTheFolderGoes) {
  env_["XDG_DATA_HOME"] = dir_.root() + "/xdg";
  const DefaultFolder made = run();
  EXPECT_EQ(made.data_directory, dir_.root() + "/xdg/gridwit/quizzes");
  EXPECT_TRUE(fs::exists(dir_.root() + "/xdg/gridwit/quizzes/GW.DBF"));
  // HOME is still set, yet nothing may appear below it.
  EXPECT_FALSE(fs::exists(dir_.root() + "/home/.local"));
}

// The file holds just "x", so its presence decides and not its content. An empty data_directory
// stands for the current directory.
TEST_F(DefaultFolderTest, ACatalogueHereInAnyCaseIsPlayedHereAndNothingIsMade) {
  for (const char* name : {"GW.DBF", "gw.dbf"}) {
    std::ofstream(dir_.work() + "/" + name) << "x";
    const DefaultFolder here = run();
    EXPECT_EQ(here.data_directory, "") << name;
    EXPECT_EQ(here.note, "") << name;
    EXPECT_FALSE(fs::exists(dir_.root() + "/home")) << name;
    // Removed so that the second round tests the small-letter name alone.
    fs::remove(dir_.work() + "/" + name);
  }
}

// The missing GW.DBF decides, not the missing folder: the samples are added around the player's
// own file, which must stay.
TEST_F(DefaultFolderTest, AFolderThatLostItsCatalogueGetsTheSamplesAgain) {
  fs::create_directories(own());
  std::ofstream(own() + "/mine.quiz") << "kept\n";
  const DefaultFolder made = run();
  EXPECT_EQ(made.data_directory, own());
  EXPECT_EQ(made.note, "gridwit: made your quiz folder " + own());
  EXPECT_TRUE(fs::exists(own() + "/GW.DBF"));
  EXPECT_TRUE(fs::exists(own() + "/mine.quiz"));
}

TEST_F(DefaultFolderTest, WithoutAFolderToBeHadTheCurrentDirectoryAsBefore) {
  // No home at all: nothing to tell, the missing catalogue's box follows.
  env_.erase("HOME");
  DefaultFolder none = run();
  EXPECT_EQ(none.data_directory, "");
  EXPECT_EQ(none.note, "");

  // A home that cannot hold folders: the note says why.
  std::ofstream(dir_.root() + "/file") << "x";
  // HOME is now a regular file, so no folder can be created below it, whatever rights the test
  // runs with.
  env_["HOME"] = dir_.root() + "/file";
  none = run();
  EXPECT_EQ(none.data_directory, "");
  // Just the opening words and the path are compared, leaving the wording of the reason open.
  EXPECT_EQ(none.note.rfind("gridwit: no sample quizzes for you: ", 0), 0u) << none.note;
  EXPECT_NE(none.note.find(dir_.root() + "/file/.local/share/gridwit"), std::string::npos) << none.note;
}

}  // namespace
