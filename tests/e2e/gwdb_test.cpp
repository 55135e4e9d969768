// The gwdb tool run as people and scripts run it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "xbase/foreign_dbf.h"
#include "xbase/table_kit.h"
#include "harness/scratch_folder.h"

namespace {

using gwtest::contents;
using gwtest::shell_quoted;

// Runs the gwdb command line tool as a separate process and judges it by its exit status and
// printed text. The tests build a command through one helper, which hands back status and output
// together, and verdicts such as OK or FAIL are read from the last line. The passing check reads
// the fixtures in place; tests that alter files work on copies or new tables in a scratch folder.
// Status 0 means success, 1 a failed check or operation, 2 a wrong command line.
const std::string kGwdb = std::string(GRIDWIT_BINARY_DIR) + "/tools/gwdb/gwdb";
const std::string kFixtures = GRIDWIT_FIXTURES;

struct ToolRun {
  // Stays -1 when the pipe cannot be opened, a value that no test expects.
  int status = -1;
  std::string out;  // standard output and standard error
};

// Each argument is quoted by itself, so a key expression such as UPPER(NAME1)+NAME2 reaches the
// tool whole instead of being parsed by the shell. Output is read to its end before pclose, so a
// long listing cannot block the tool on a full pipe.
ToolRun gwdb(const std::vector<std::string>& args) {
  std::string command = shell_quoted(kGwdb);
  for (const auto& a : args) command += " " + shell_quoted(a);
  command += " 2>&1";
  ToolRun r;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Trailing newlines are skipped first: for "a\nOK\n" end is 3 and the newline before it is at 1,
// so two characters from position 2 give "OK". Text that is empty or all newlines gives "".
std::string last_line(const std::string& text) {
  size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

class Gwdb : public ::testing::Test {
 protected:
  Gwdb() : scratch("gwdb-test"), dir(scratch.path()) {}
  std::string copy(const std::string& name) {
    std::string to = dir + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the copy is complete on
    // disk before its path is returned.
    std::ofstream(to, std::ios::binary) << contents(kFixtures + "/" + name);
    return to;
  }
  // Must stay declared before dir: members are initialised in declaration order, and dir takes its
  // value from scratch.
  harness::ScratchFolder scratch;
  std::string dir;
};

TEST_F(Gwdb, CheckPassesOnEveryFixture) {
  const char* pairs[][2] = {{"GW", "GW"},           {"QUIZA1", "QUIZA3"}, {"QUIZA4", "QUIZA5"},
                            {"QUIZB1", "QUIZB3"},   {"QUIZB4", "QUIZB5"}, {"GWSTUDY", "GWSTUDY"},
                            {"EMPTY", "EMPTY"},     {"NUMKEY", "NUMKEY"}, {"WIDEKEY", "WIDEKEY"},
                            {"REPLACED", "REPLACED"}, {"FREELIST", "FREELIST"}, {"DELREIDX", "DELREIDX"}};
  for (const auto& p : pairs) {
    ToolRun r = gwdb({"check", kFixtures + "/" + p[0], kFixtures + "/" + p[1] + ".NTX"});
    EXPECT_EQ(r.status, 0) << p[0] << "\n" << r.out;
    EXPECT_EQ(last_line(r.out), "OK") << p[0];
  }
}

TEST_F(Gwdb, CheckNamesTheFaultsAndFails) {
  std::string table = copy("GWSTUDY.DBF");
  std::string index = copy("GWSTUDY.NTX");
  std::string bytes = contents(index);
  // Byte 1224 lies beyond the first 1024-byte page, which is the index header. XOR with 1 is sure
  // to change the byte and leaves the file's length alone.
  bytes[1024 + 200] ^= 0x01;  // a key byte: its record no longer matches, order may break
  std::ofstream(index, std::ios::binary | std::ios::trunc) << bytes;
  ToolRun r = gwdb({"check", table, index});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(last_line(r.out), "FAIL");
  EXPECT_NE(r.out.find("key differs from the record"), std::string::npos) << r.out;

  // An index that does not exist is a failed check with status 1, not a usage error.
  r = gwdb({"check", table, dir + "/NONE.NTX"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(last_line(r.out), "FAIL");
}

TEST_F(Gwdb, UsageErrorsExit2) {
  // The last two cases pin the argument rules of append: a field name may not be empty, and
  // indexes come before the first assignment.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"frobnicate"}, {"check", "GW"}, {"dump"}, {"index", "A", "B"}, {"append", "GW"}, {"append", "GW", "=x"},
      {"append", "GW", "A=1", "GW.NTX"}};
  for (const auto& args : cases) {
    ToolRun r = gwdb(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(r.out.find("usage: gwdb"), std::string::npos);
  }
}

TEST_F(Gwdb, DumpListsRecordsInIndexOrderAndChangesNothing) {
  std::string table = copy("GW.DBF");
  std::string index = copy("GW.NTX");
  ::chmod(table.c_str(), 0444);
  std::string before = contents(table) + contents(index);
  ToolRun r = gwdb({"dump", table, index});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("version 0x03, last update 2024-06-01, 6 records, header 162 bytes, record 49 bytes"),
            std::string::npos)
      << r.out;
  // The 8 is the length of "records\n"; the summary line has "records," and so does not match.
  // Record 2 coming first, with its deletion mark, shows that the index sets the order and that
  // deleted records are listed too.
  size_t first = r.out.find("records\n") + 8;
  EXPECT_EQ(r.out.substr(first, 9), "2\t*\tapple");
  EXPECT_NE(r.out.find("6\t-\tApple Pie"), std::string::npos);
  EXPECT_LT(r.out.find("6\t-\tApple Pie"), r.out.find("4\t-\tBANANA"));
  EXPECT_EQ(contents(table) + contents(index), before);
}

// A C(300) stored by another program as 44 with the high byte 1.
TEST_F(Gwdb, DumpShowsTheRealWidthOfAWideCharacterField) {
  const std::string table = dir + "/WIDE.DBF";
  std::ofstream(table, std::ios::binary) << foreign_dbf::table_bytes(
      {{"ID", 'N', 5}, {"CLUE", 'C', 300}, {"NAME", 'C', 10}}, {{{"7", "Long", "Seven"}}});
  ToolRun r = gwdb({"dump", table});
  EXPECT_EQ(r.status, 0) << r.out;
  // One byte for the deletion mark plus 5 + 300 + 10.
  EXPECT_NE(r.out.find("record 316 bytes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  CLUE       C 300  0\n"), std::string::npos) << r.out;
  // NAME follows the wide field, so it reads correctly only if CLUE was counted as 300 bytes
  // rather than 44.
  EXPECT_NE(r.out.find("\tSeven     \n"), std::string::npos) << r.out;
}

TEST_F(Gwdb, IndexAndAppendKeepTheIndexSound) {
  std::string table = copy("QUIZA1.DBF");
  std::string seq = copy("QUIZA3.NTX");
  ToolRun r = gwdb({"index", table, dir + "/names", "UPPER(NAME1)+NAME2"});
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(contents(dir + "/NAMES.NTX").size() % 1024, 0u) << "a new index gets the upper-case name";
  for (int i = 0; i < 30; ++i) {
    // Both indexes are named on each append so that both receive the new key. NAME1 is the same in
    // all thirty records and SEQUENCE runs only from 0 to 3, so values repeat heavily.
    r = gwdb({"append", table, seq, dir + "/NAMES.NTX", "ID=" + std::to_string(141 + i), "NAME1=Oslo",
              "SEQUENCE=" + std::to_string(i % 4)});
    ASSERT_EQ(r.status, 0) << r.out;
  }
  // Holds the output of the last append: thirty records on top of the fixture's 40.
  EXPECT_EQ(r.out, "record 70\n");
  for (const std::string& index : {seq, dir + "/NAMES.NTX"}) {
    r = gwdb({"check", table, index});
    EXPECT_EQ(last_line(r.out), "OK") << index << "\n" << r.out;
  }
  r = gwdb({"append", table, "NOFIELD=1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Field not found"), std::string::npos) << r.out;
  r = gwdb({"index", table, dir + "/BAD", "LEFT(NAME1,2)"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("function LEFT not known"), std::string::npos) << r.out;
}

TEST_F(Gwdb, CheckPassesOnIndexesTheKitWrote) {
  // Declared outside the block below so that it outlives the kit, which reports to it; errors
  // raised while closing are counted as well.
  struct Recorder : xbase::Reporter {
    void report(const xbase::KitError&) override { ++errors; }
    void report_fatal(const xbase::KitError&) override { ++errors; }
    int errors = 0;
  } reporter;
  {
    xbase::TableKit kit(reporter);
    kit.table_create(dir + "/GWSTUDY.DBF", {{"PLAYER", 'N', 1, 0}, {"RECORD", 'N', 4, 0}});
    kit.index_create(dir + "/GWSTUDY", "STR(PLAYER,1)+STR(RECORD,4)");
    xbase::FieldHandle player = kit.table_field("PLAYER");
    xbase::FieldHandle record = kit.table_field("RECORD");
    for (int i = 0; i < 3000; ++i) {
      kit.table_blank_record();
      kit.table_put_number(player, 1 + i % 2);
      // Scatters the insertions: RECORD starts 0, 7919, 5839, 3759. 7919 and 9999 share no factor,
      // so the 3000 values are distinct, and none exceeds the field's four digits.
      kit.table_put_number(record, (i * 7919) % 9999);
      kit.table_append();
    }
    // Rewrites 1000 records, moving their keys in the open index. Record 4 goes from "23759" to "2
    // 4", and as r % 50 has just 50 values, many records end up sharing a key.
    for (int r = 1; r <= 3000; r += 3) {
      kit.table_go(r);
      kit.table_put_number(record, r % 50);
      kit.table_write_record(r);
    }
    // Closed before the check, since the tool reads the files from another process.
    kit.table_close_all();
  }
  ASSERT_EQ(reporter.errors, 0);
  ToolRun r = gwdb({"check", dir + "/GWSTUDY.DBF", dir + "/GWSTUDY.NTX"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(last_line(r.out), "OK");
}

}  // namespace
