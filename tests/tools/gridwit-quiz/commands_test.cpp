/*
 * Runs the quiz tool's commands inside the test program and compares the exit code, the exact text
 * of both streams and the files on disk with what a user should get. The fixture gives each test
 * its own scratch folder, so nothing passes from one test to the next. data() is only a path in
 * it: `new` has to make that folder before a quiz can be added, listed, exported or checked. The
 * samples tests choose their own folders, since `samples` makes or fills its target itself. The
 * test of a failing disk goes round the fixture's run() to put a faulty file system in front of
 * the real one.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "quizrules/quiz_test_support.h"

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class CommandsTest : public ::testing::Test {
 protected:
  // No CommandInput is passed, so a command run from here has no standard input to read.
  Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = quizrules::run_command(args, disk_, out, err);
    return {code, out.str(), err.str()};
  }

  std::string data() const { return scratch_.file("data"); }

  quiztest::ScratchDir scratch_;
  quiztest::UnsyncedDisk disk_;
};

TEST_F(CommandsTest, BadUsageExitsWithTwo) {
  // Both sources exist and are readable, so the refusals below come from the options and not from
  // a missing file. The folder `d` is only a name.
  const std::string csv = scratch_.write("q.csv", "a,b,c\n");
  const std::string text = scratch_.write("q.quiz", quiztest::numbered_source(16));
  struct Case {
    std::vector<std::string> args;
    // Only the first line is compared, so the usage text may change or grow without touching these
    // cases.
    std::string first_line;
  } cases[] = {
      {{}, "usage: gridwit-quiz samples DIR [--if-empty]"},
      {{"frobnicate", "x"}, "gridwit-quiz: unknown command frobnicate"},
      {{"new"}, "gridwit-quiz: new takes 1 argument"},
      {{"add", "d"}, "gridwit-quiz: add takes 2 arguments"},
      {{"list", "d", "--csv"}, "gridwit-quiz: unknown option --csv for list"},
      {{"add", "d", csv}, "gridwit-quiz: a CSV or spreadsheet source needs --title and --file"},
      {{"add", "d", csv, "--title"}, "gridwit-quiz: --title needs a value"},
      {{"add", "d", text, "--title", "T"}, "gridwit-quiz: --title, --file and --intro are for CSV and spreadsheet sources"},
      {{"add", "d", csv, "--file", "A", "--file=B", "--title", "T"}, "gridwit-quiz: --file is given twice"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.code, quizrules::kExitUsage);
    // Text without a line end is compared whole: find gives npos, and substr takes that as
    // everything.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
  }
  // Asking for help is a success, while the empty command line in the first case is a usage error.
  EXPECT_EQ(run({"--help"}).code, quizrules::kExitOk);
}

TEST_F(CommandsTest, NewAddListExportCheck) {
  ASSERT_EQ(run({"new", data()}).code, 0);
  // A second `new` must fail, or it could put an empty catalogue over one in use.
  EXPECT_EQ(run({"new", data()}).code, 1);
  const std::string source = scratch_.write("caps.quiz", "title: Zebra\nfile: zeb\n" + quiztest::numbered_items(16));
  Outcome added = run({"add", data(), source});
  EXPECT_EQ(added.code, 0) << added.err;
  // The source says `zeb`, and the name comes back in capitals.
  EXPECT_EQ(added.out, "added ZEB (\"Zebra\", 16 items)\n");

  // This is what a spreadsheet may save: a byte order mark, CRLF line ends and commas inside
  // quotes. `"Name, 0"` must stay one cell, and the empty cell after it is the second answer part.
  const std::string csv = scratch_.write("a.csv", "\xEF\xBB\xBF" + [] {
    std::string rows;
    for (int i = 0; i < 17; ++i) rows += "\"Name, " + std::to_string(i) + "\",,\"A clue, quoted\"\r\n";
    return rows;
  }());
  const std::string intro = scratch_.write("intro.txt", "About apples.\n");
  // Both ways to give an option are used here, `--title apples` and `--file=APPLES`.
  Outcome csv_added = run({"add", data(), csv, "--title", "apples", "--file=APPLES", "--intro", intro});
  EXPECT_EQ(csv_added.code, 0) << csv_added.err;
  // The intro was written with a bare line feed and is stored with CRLF.
  EXPECT_EQ(quiztest::read_bytes(data() + "/APPLES.TXT"), "About apples.\r\n");

  Outcome list = run({"list", data()});
  EXPECT_EQ(list.code, 0);
  // The titles are sorted without regard to case: by bytes, `Z` would come before `a` and Zebra
  // would be first.
  EXPECT_EQ(list.out,
            "TITLE                          FILE       ITEMS   NEXT   HIGH\n"
            "apples                         APPLES        17      0      0\n"
            "Zebra                          ZEB           16      0      0\n"
            "2 quizzes\n");

  // The quiz is found although its name is given in small letters.
  Outcome exported = run({"export", data(), "zeb"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // The 48 bytes are 13 for the title line, 10 for the file line, 1 for the blank line, 20 for the
  // item line and the first 4 of its clue.
  EXPECT_EQ(exported.out.substr(0, 48), "title: Zebra\nfile: ZEB\n\nitem: Item1 | Part1\nFirs");
  Outcome csv_out = run({"export", data(), "APPLES", "--csv"});
  ASSERT_EQ(csv_out.code, 0);
  // The 112 bytes are 3 for the mark, 71 for the heading row, 29 for the first item and 9 for the
  // next name. The literal is split after the mark because `A` is a hex digit and would be read as
  // part of `\xBF`.
  EXPECT_EQ(csv_out.out.substr(0, 112),
            "\xEF\xBB\xBF" "Answer part 1,Answer part 2,Clue 1,Clue 2,Clue 3,Clue 4,Clue 5,Clue 6\r\n"
            "\"Name, 0\",,\"A clue, quoted\"\r\n\"Name, 1\"");

  Outcome check = run({"check", data()});
  EXPECT_EQ(check.code, 0);
  EXPECT_EQ(check.out, data() + ": 0 problems, 0 warnings\n");
  std::filesystem::remove(data() + "/ZEB4.DBF");
  check = run({"check", data()});
  // One missing table is a problem, and a problem makes the exit code 1; a warning alone leaves it
  // at 0.
  EXPECT_EQ(check.code, 1);
  EXPECT_EQ(check.out, data() + "/ZEB4.DBF: missing: the game refuses the quiz (\"Data Or Clue File Missing.\")\n" +
                           data() + ": 1 problem, 0 warnings\n");
}

TEST_F(CommandsTest, BadSourceWritesNothing) {
  ASSERT_EQ(run({"new", data()}).code, 0);
  // The braces make an end iterator, so the distance is the number of entries in the folder.
  const auto files_before = std::distance(std::filesystem::directory_iterator(data()), {});
  const std::string source = scratch_.write("bad.quiz", "title: T\nfile: BAD\nitem: A\n" + std::string(71, 'x') + "\n");
  Outcome r = run({"add", data(), source});
  EXPECT_EQ(r.code, 1);
  // Both faults are told in one run: the reading goes on after the long clue and still counts the
  // items.
  EXPECT_EQ(r.err, source + ":4: the clue line is longer than 70 characters (71)\n" + source +
                       ": a quiz needs at least 16 items; this one has 1\ngridwit-quiz: nothing was written\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data()), {}), files_before);
  EXPECT_EQ(run({"add", data(), scratch_.file("missing.quiz")}).code, 1);
  // The source is a good one here, so the message can only be about the folder.
  EXPECT_EQ(run({"add", scratch_.file("nodir"), scratch_.write("ok.quiz", quiztest::numbered_source(16))}).err,
            "gridwit-quiz: " + scratch_.file("nodir") + " has no catalogue GW.DBF (gridwit-quiz new " +
                scratch_.file("nodir") + " makes one)\ngridwit-quiz: the data directory is unchanged\n");
}

TEST_F(CommandsTest, WarningsDoNotStopAnAdd) {
  ASSERT_EQ(run({"new", data()}).code, 0);
  std::string source = quiztest::numbered_source(16) + "\nitem: Item1 | Part1\nA clue.\n";
  Outcome r = run({"add", data(), scratch_.write("dup.quiz", source)});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find(":68: warning: the answer \"Item1 Part1\" appears twice (line 4 too): the help list shows it once"),
            std::string::npos)
      << r.err;
  Outcome check = run({"check", data()});
  EXPECT_EQ(check.code, 0);
  // The repeated item is kept as record 17, so the check finds it again in the table and warns
  // without failing.
  EXPECT_EQ(check.out, "warning: " + data() + "/NUMBERS1.DBF record 17: the answer \"Item1 Part1\" is also the answer of record 1: the help list shows it once\n" +
                           data() + ": 0 problems, 1 warning\n");
}


// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order, so without the sort the comparisons could fail by
  // chance.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CommandsTest, SamplesMakeANewDataFolderThatPassesTheCheck) {
  // A new folder two levels down, named with a trailing slash as a shell
  // completes it.
  const std::string dir = scratch_.file("home/quizzes");
  // Only the parent is made, so the command has to make the last folder itself.
  std::filesystem::create_directories(scratch_.file("home"));
  Outcome made = run({"samples", dir + "/"});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(made.err, "");
  // The message names the folder without the trailing slash it was given.
  EXPECT_EQ(made.out.substr(0, made.out.find('\n')),
            "made " + dir + ": 5 sample quizzes and the player's guide GW.DOC");
  EXPECT_NE(made.out.find("  World Capitals (CAPITALS, "), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("play them with: gridwit " + dir + "\n"), std::string::npos) << made.out;
  // Only the folder itself is left beside it: the work folder was renamed.
  EXPECT_EQ(names_in(scratch_.file("home")), std::vector<std::string>{"quizzes"});

  Outcome check = run({"check", dir});
  EXPECT_EQ(check.code, 0);
  EXPECT_EQ(check.out, dir + ": 0 problems, 0 warnings\n");
  Outcome list = run({"list", dir});
  EXPECT_NE(list.out.find("5 quizzes\n"), std::string::npos) << list.out;
  // GRIDWIT_SOURCE_DIR must be defined by the build as a string: the guide is compared byte for
  // byte with the one in the source tree.
  EXPECT_EQ(quiztest::read_bytes(dir + "/GW.DOC"), quiztest::read_bytes(std::string(GRIDWIT_SOURCE_DIR) + "/data/GW.DOC"));
  // Each quiz is the one of its source in data/.
  Outcome exported = run({"export", dir, "CAPITALS"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_NE(exported.out.find("title: World Capitals\n"), std::string::npos);

  // An empty folder that is already there is filled in place.
  const std::string empty = scratch_.file("empty");
  std::filesystem::create_directories(empty);
  EXPECT_EQ(run({"samples", empty}).code, 0);
  EXPECT_EQ(run({"check", empty}).code, 0);
}

TEST_F(CommandsTest, SamplesRefuseAFolderWithACatalogueAndAFile) {
  // The catalogue must be noticed in capitals, small letters or a mix. Each spelling gets its own
  // folder, so one case can't hide another.
  for (const char* catalogue : {"GW.DBF", "gw.dbf", "Gw.Dbf"}) {
    const std::string dir = scratch_.file(std::string("has-") + catalogue);
    std::filesystem::create_directories(dir);
    // These bytes are no table: the name alone is enough for the refusal.
    quiztest::write_bytes(dir + "/" + catalogue, "not touched");
    Outcome r = run({"samples", dir});
    EXPECT_EQ(r.code, quizrules::kExitFailed) << catalogue;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "gridwit-quiz: " + dir +
                         " already holds a catalogue (GW.DBF); the samples go into a new folder, or into one "
                         "without a catalogue\n");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{catalogue});
    EXPECT_EQ(quiztest::read_bytes(dir + "/" + catalogue), "not touched");
  }
  const std::string file = scratch_.write("plain", "x");
  Outcome r = run({"samples", file});
  EXPECT_EQ(r.code, quizrules::kExitFailed);
  EXPECT_EQ(r.err, "gridwit-quiz: " + file + " is not a folder\n");
  EXPECT_EQ(run({"samples"}).code, quizrules::kExitUsage);
}

TEST_F(CommandsTest, SamplesThatFailLeaveNoFolderBehind) {
  // The tenth write fails: the catalogue is made, the first quiz is not
  // (its tables go out in a few writes each).
  xbase::FaultyFileSystem faulty(disk_);
  faulty.fail_write_at(10);
  std::ostringstream out, err;
  const std::string dir = scratch_.file("quizzes");
  EXPECT_EQ(quizrules::run_command({"samples", dir}, faulty, out, err), quizrules::kExitFailed);
  const std::string said = err.str();
  // This ties the failure to the first quiz. If the number of writes before it changes, the 10
  // above has to change too.
  EXPECT_NE(said.find("/AUTHORS"), std::string::npos) << said;
  // The last part of the message, after the final `; `, tells the user what state the disk is in.
  EXPECT_EQ(said.substr(said.rfind("; ")), "; " + dir + " was not made\n") << said;
  EXPECT_FALSE(std::filesystem::exists(dir));
  // The scratch folder must be quite empty, so a work folder left beside the target would fail
  // here too.
  EXPECT_EQ(names_in(scratch_.path()), std::vector<std::string>{});
}

}  // namespace

namespace {

// A replaced quiz is kept in the trash, listed by `removed` and put back by
// `restore DIR NAME` with its high score.
TEST_F(CommandsTest, ReplacedQuizIsListedAndRestored) {
  ASSERT_EQ(run({"new", data()}).code, 0);
  // Both sources use the file name NUMS, so the second add replaces the first quiz instead of
  // adding another.
  ASSERT_EQ(run({"add", data(), scratch_.write("a.quiz", quiztest::numbered_source(16, "NUMS", "Sixteen"))}).code, 0);
  ASSERT_EQ(run({"add", data(), scratch_.write("b.quiz", quiztest::numbered_source(20, "NUMS", "Twenty"))}).code, 0);
  Outcome removed = run({"removed", data()});
  ASSERT_EQ(removed.code, 0) << removed.err;
  EXPECT_NE(removed.out.find("Sixteen"), std::string::npos) << removed.out;
  EXPECT_NE(removed.out.find("1 removed quiz\n"), std::string::npos) << removed.out;
  // A name in the trash has 20 characters: `NUMS-`, 8 digits, a dash and 6 digits. The 1 steps
  // over the line end that ties the match to the start of a line.
  const std::string name = removed.out.substr(removed.out.find("\nNUMS-") + 1, 20);

  // The name has the right form but is not in the trash, so this is a failure with code 1 and not
  // wrong usage.
  EXPECT_EQ(run({"restore", data(), "NUMS-19990101-000000"}).code, 1);
  EXPECT_EQ(run({"restore", data()}).code, quizrules::kExitUsage);
  EXPECT_EQ(run({"restore", scratch_.file("nothing"), name}).code, 1);
  Outcome restored = run({"restore", data(), name});
  ASSERT_EQ(restored.code, 0) << restored.err;
  EXPECT_EQ(restored.out.substr(0, restored.out.find('\n')), "restored NUMS (\"Sixteen\", high score 0)");
  // A restore is a swap: Sixteen comes back and Twenty goes into the trash, so neither is lost.
  EXPECT_NE(restored.out.find("the quiz it replaced is kept in removed as NUMS-"), std::string::npos);
  EXPECT_NE(run({"list", data()}).out.find("Sixteen"), std::string::npos);
  EXPECT_NE(run({"removed", data()}).out.find("Twenty"), std::string::npos);
  EXPECT_EQ(run({"check", data()}).code, 0);
}

}  // namespace
