// Finding data files whatever the case of their names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "xbase/dbf_table.h"
#include "xbase/file_names.h"
#include "xbase/file_system.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"
#include "xbase/table_kit.h"
#include "test_support.h"

namespace {

using namespace xbase;
using namespace xbase_test;

// The order shows in the pairs: "quiza.txt" is found by its upper-case name, while "EXACT.TXT" and
// "mixed.dbf" need the search in any case. Just the last component may differ in case, so
// "SUB/GW.DBF" fails where "sub/GW.DBF" succeeds. A directory doesn't count as a file, even when
// its name matches exactly.
TEST(FileNames, ResolveTriesAsGivenThenUpperCaseThenAnyCase) {
  ScratchDir dir;
  write_file(dir.file("exact.txt"), "x");
  write_file(dir.file("QUIZA.TXT"), "x");
  write_file(dir.file("Mixed.Dbf"), "x");
  ::mkdir(dir.file("FOLDER.DBF").c_str(), 0777);
  ::mkdir(dir.file("sub").c_str(), 0777);
  write_file(dir.file("sub/gw.dbf"), "x");
  struct Case {
    const char* asked;
    const char* found;  // "" when none
  } cases[] = {{"exact.txt", "exact.txt"}, {"EXACT.TXT", "exact.txt"}, {"quiza.txt", "QUIZA.TXT"},
               {"MIXED.DBF", "Mixed.Dbf"}, {"mixed.dbf", "Mixed.Dbf"}, {"folder.dbf", ""},
               {"FOLDER.DBF", ""},         {"missing.dbf", ""},      {"SUB/GW.DBF", ""},
               {"sub/GW.DBF", "sub/gw.dbf"}};
  for (const auto& c : cases) {
    // An empty expectation must stay an empty string, the answer for no match, instead of turning
    // into a path inside the scratch folder.
    std::string want = *c.found ? dir.file(c.found) : "";
    EXPECT_EQ(resolve_file_name(dir.file(c.asked), xbase::real_disk()), want) << c.asked;
    EXPECT_EQ(file_exists(dir.file(c.asked), xbase::real_disk()), *c.found != 0) << c.asked;
  }
}

// A dot in a folder name is no extension: "a.b/GW" still becomes "a.b/GW.DBF", while "a/gw.x"
// keeps the one it has.
TEST(FileNames, ExtensionOnlyWhenTheLastComponentHasNone) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"GW", "GW.DBF"}, {"GW.DBF", "GW.DBF"}, {"a.b/GW", "a.b/GW.DBF"}, {"a/gw.x", "a/gw.x"},
               {"/home/ann/quizzes/quiza1", "/home/ann/quizzes/quiza1.DBF"}};
  for (const auto& c : cases) EXPECT_EQ(with_default_extension(c.in, ".DBF"), c.out) << c.in;
  // The folders keep their case, since on a case-sensitive disk another spelling would lead to
  // another folder.
  EXPECT_EQ(upper_case_last_component("/home/ann/quizzes/quiza1.dbf"), "/home/ann/quizzes/QUIZA1.DBF");
}

TEST(FileNames, NewFilesGetUpperCaseNamesAndOldOnesKeepTheirs) {
  ScratchDir dir;
  write_file(dir.file("gw.ntx"), "x");
  // An existing file wins over the spelling asked for, so that a rewrite doesn't leave two files
  // differing just in case.
  EXPECT_EQ(name_for_writing(dir.file("GW.NTX"), xbase::real_disk()), dir.file("gw.ntx"));
  EXPECT_EQ(name_for_writing(dir.file("quiza3.ntx"), xbase::real_disk()), dir.file("QUIZA3.NTX"));
}

TEST(FileNames, KitOpensALowerCaseFileByTheUpperCaseName) {
  ScratchDir dir;
  dir.copy_fixture("GW.DBF", "gw.dbf");
  RecordingReporter reporter;
  TableKit kit(reporter);
  // Two steps have to work together here: "GW" first gets its extension, then GW.DBF is matched to
  // gw.dbf.
  EXPECT_GT(kit.table_open(dir.file("GW")), 0) << reporter.text();
  EXPECT_LT(kit.table_open(dir.file("NONE")), 0);
  // The count covers both opens, so it also proves that the successful one reported nothing.
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_TRUE(reporter.has_detail("NONE.DBF"));
}

}  // namespace

namespace {

TEST(FileNames, ARebuiltIndexKeepsTheNameAndModeOfTheFileItReplaces) {
  xbase_test::ScratchDir dir;
  dir.copy_fixture("GW.DBF");
  // The mixed-case "gw.Ntx" is neither the name asked for below nor its upper-case form, so the
  // kit has to find it by the search in any case.
  std::string old_index = dir.copy_fixture("GW.NTX", "gw.Ntx");
  ::chmod(old_index.c_str(), 0640);
  xbase_test::RecordingReporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_open(dir.file("GW.DBF"));
  ASSERT_GT(kit.index_create(dir.file("GW.NTX"), "TITLE"), 0) << reporter.text();
  struct stat st;
  ASSERT_EQ(::stat(old_index.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions set by chmod above.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(::stat(dir.file("GW.NTX").c_str(), &st), -1) << "no second file";
  EXPECT_EQ(::stat((old_index + ".new").c_str(), &st), -1);
  // The index just created is the one in use, so the top is the record with its lowest key and not
  // record 1.
  kit.table_top();
  EXPECT_EQ(kit.table_record_number(), 6) << "TITLE in byte order: Apple Pie first";
  ASSERT_GT(kit.index_create(dir.file("quiza3"), "TITLE"), 0);
  EXPECT_EQ(::stat(dir.file("QUIZA3.NTX").c_str(), &st), 0) << "a new file gets the upper-case name";
}

}  // namespace

namespace {

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // A directory is listed in no particular order. Sorting by bytes puts capitals first, so
  // "Gw.ntx" comes before "gw.dbf", and the expected list below must be written in that order.
  std::sort(names.begin(), names.end());
  return names;
}

// Every way the kit writes a file anew keeps the exact name of the file it
// replaces: an index made again, an index emptied (a shuffle, a study table
// made anew) and then built, an index rebuilt after a change in place
// failed, a table made anew.
TEST(FileNames, EveryRewriteKeepsTheNameItHad) {
  xbase_test::ScratchDir dir;
  dir.copy_fixture("GW.DBF", "gw.dbf");
  dir.copy_fixture("GW.NTX", "Gw.ntx");
  const std::vector<std::string> names = {"Gw.ntx", "gw.dbf"};
  xbase::PosixFileSystem disk;
  xbase::FaultyFileSystem faulty(disk);
  xbase_test::RecordingReporter reporter;
  xbase::KitOptions options;
  // The kit gets a plain pointer, so the file systems are declared before it and outlive it.
  options.file_system = &faulty;
  xbase::TableKit kit(reporter, options);
  ASSERT_GT(kit.table_open(dir.file("GW")), 0) << reporter.text();
  ASSERT_GT(kit.index_open(dir.file("GW")), 0) << reporter.text();

  // A change of the index in place that fails half-way: rebuilt.
  kit.table_go(1);
  // The new title changes the index key, so writing the record has to change the index as well.
  kit.table_put_text(kit.table_field("TITLE"), "ZZZ last of all");
  // The target is counted from the writes already made while opening. If those were 10, the 12th
  // would fail: the 11th stores the record and the 12th belongs to the index.
  faulty.fail_write_at(faulty.writes() + 2);  // the record, then the index
  kit.table_write_record(1);
  EXPECT_FALSE(reporter.errors.empty()) << "the failed write was not reported";
  EXPECT_EQ(names_in(dir.path()), names);
  {
    // The files are opened again through the plain disk, so the check reads what was really
    // stored, not what the kit holds in memory. The table comes first because the index needs its
    // fields.
    std::unique_ptr<xbase::DbfTable> table;
    std::unique_ptr<xbase::NtxIndex> index;
    ASSERT_TRUE(xbase::DbfTable::open(disk, dir.file("gw.dbf"), false, &table).is_ok());
    ASSERT_TRUE(xbase::NtxIndex::open(disk, dir.file("Gw.ntx"), false, table->fields(), &index).is_ok());
    EXPECT_EQ(xbase::check_index(*table, *index).faults, std::vector<std::string>{});
  }
  // The failure was expected. Clearing it lets the last check of the test demand that no later
  // step reports anything.
  reporter.errors.clear();

  // Emptied in place, then built under the same name.
  kit.index_discard(dir.file("GW.NTX"));
  EXPECT_EQ(names_in(dir.path()), names);
  EXPECT_EQ(xbase_test::read_file(dir.file("Gw.ntx")), "");
  // An emptied index still exists as a file but not as an index, and callers must choose between
  // the two questions.
  EXPECT_TRUE(xbase::file_exists(dir.file("GW.NTX"), xbase::real_disk()));
  EXPECT_FALSE(xbase::index_exists(dir.file("GW.NTX"), xbase::real_disk())) << "an emptied index is to be built";
  EXPECT_FALSE(xbase::index_exists(dir.file("NONE.NTX"), xbase::real_disk()));
  ASSERT_GT(kit.index_create(dir.file("GW.NTX"), "UPPER(TITLE)"), 0) << reporter.text();
  EXPECT_TRUE(xbase::index_exists(dir.file("GW"), xbase::real_disk()));
  EXPECT_EQ(names_in(dir.path()), names);
  kit.index_discard(dir.file("NONE.NTX"));  // nothing to empty, nothing made
  EXPECT_EQ(names_in(dir.path()), names);

  // A table made anew.
  ASSERT_GT(kit.table_create(dir.file("GW.DBF"), {{"PLAYER", 'N', 1, 0}}), 0) << reporter.text();
  // The names and the reporter are checked after closing, so trouble while closing would show too.
  kit.table_close_all();
  EXPECT_EQ(names_in(dir.path()), names);
  EXPECT_EQ(reporter.text(), "");
}

}  // namespace
