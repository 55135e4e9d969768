#include "commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "quiz_test_support.h"

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class CommandsTest : public ::testing::Test {
 protected:
  Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = quiztool::run_command(args, disk_, out, err);
    return {code, out.str(), err.str()};
  }

  std::string data() const { return scratch_.file("data"); }

  quiztest::ScratchDir scratch_;
  quiztest::UnsyncedDisk disk_;
};

TEST_F(CommandsTest, BadUsageExitsWithTwo) {
  const std::string csv = scratch_.write("q.csv", "a,b,c\n");
  const std::string text = scratch_.write("q.quiz", quiztest::numbered_source(16));
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{}, "usage: gridwit-quiz new DIR"},
      {{"frobnicate", "x"}, "gridwit-quiz: unknown command frobnicate"},
      {{"new"}, "gridwit-quiz: new takes 1 argument"},
      {{"add", "d"}, "gridwit-quiz: add takes 2 arguments"},
      {{"list", "d", "--csv"}, "gridwit-quiz: unknown option --csv for list"},
      {{"add", "d", csv}, "gridwit-quiz: a CSV source needs --title and --file"},
      {{"add", "d", csv, "--title"}, "gridwit-quiz: --title needs a value"},
      {{"add", "d", text, "--title", "T"}, "gridwit-quiz: --title, --file and --intro are for CSV sources"},
      {{"add", "d", csv, "--file", "A", "--file=B", "--title", "T"}, "gridwit-quiz: --file is given twice"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.code, quiztool::kExitUsage);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
  }
  EXPECT_EQ(run({"--help"}).code, quiztool::kExitOk);
}

TEST_F(CommandsTest, NewAddListExportCheck) {
  ASSERT_EQ(run({"new", data()}).code, 0);
  EXPECT_EQ(run({"new", data()}).code, 1);
  const std::string source = scratch_.write("caps.quiz", "title: Zebra\nfile: zeb\n" + quiztest::numbered_items(16));
  Outcome added = run({"add", data(), source});
  EXPECT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(added.out, "added ZEB (\"Zebra\", 16 items)\n");

  const std::string csv = scratch_.write("a.csv", "\xEF\xBB\xBF" + [] {
    std::string rows;
    for (int i = 0; i < 17; ++i) rows += "\"Name, " + std::to_string(i) + "\",,\"A clue, quoted\"\r\n";
    return rows;
  }());
  const std::string intro = scratch_.write("intro.txt", "About apples.\n");
  Outcome csv_added = run({"add", data(), csv, "--title", "apples", "--file=APPLES", "--intro", intro});
  EXPECT_EQ(csv_added.code, 0) << csv_added.err;
  EXPECT_EQ(quiztest::read_bytes(data() + "/APPLES.TXT"), "About apples.\r\n");

  Outcome list = run({"list", data()});
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.out,
            "TITLE                          FILE       ITEMS   NEXT   HIGH\n"
            "apples                         APPLES        17      0      0\n"
            "Zebra                          ZEB           16      0      0\n"
            "2 quizzes\n");

  Outcome exported = run({"export", data(), "zeb"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.out.substr(0, 48), "title: Zebra\nfile: ZEB\n\nitem: Item1 | Part1\nFirs");
  Outcome csv_out = run({"export", data(), "APPLES", "--csv"});
  ASSERT_EQ(csv_out.code, 0);
  EXPECT_EQ(csv_out.out.substr(0, 41), "\xEF\xBB\xBF\"Name, 0\",,\"A clue, quoted\"\r\n\"Name, 1\"");

  Outcome check = run({"check", data()});
  EXPECT_EQ(check.code, 0);
  EXPECT_EQ(check.out, data() + ": 0 problems, 0 warnings\n");
  std::filesystem::remove(data() + "/ZEB4.DBF");
  check = run({"check", data()});
  EXPECT_EQ(check.code, 1);
  EXPECT_EQ(check.out, data() + "/ZEB4.DBF: missing: the game refuses the quiz (\"Data Or Clue File Missing.\")\n" +
                           data() + ": 1 problem, 0 warnings\n");
}

TEST_F(CommandsTest, BadSourceWritesNothing) {
  ASSERT_EQ(run({"new", data()}).code, 0);
  const auto files_before = std::distance(std::filesystem::directory_iterator(data()), {});
  const std::string source = scratch_.write("bad.quiz", "title: T\nfile: BAD\nitem: A\n" + std::string(71, 'x') + "\n");
  Outcome r = run({"add", data(), source});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, source + ":4: the clue line is longer than 70 characters (71)\n" + source +
                       ": a quiz needs at least 16 items; this one has 1\ngridwit-quiz: nothing was written\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data()), {}), files_before);
  EXPECT_EQ(run({"add", data(), scratch_.file("missing.quiz")}).code, 1);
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
  EXPECT_EQ(check.out, "warning: " + data() + "/NUMBERS1.DBF record 17: the answer \"Item1 Part1\" is also the answer of record 1: the help list shows it once\n" +
                           data() + ": 0 problems, 1 warning\n");
}

}  // namespace
