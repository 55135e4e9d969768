// Writes that fail, as on a full disk: every write, flush and rename of the
// table kit is made to fail in turn, one run of the whole program for each,
// through the shuffle and the index rebuild, the study table's appends and
// the catalogue's write-back. Afterwards every index passes the kit's full
// check against its table (the old index or the new one, never half of
// one), every table opens, and the failure was shown in the error window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/game_harness.h"
#include "xbase/file_system.h"
#include "xbase/table_kit.h"
#include "stress/folder_check.h"
#include "stress/stress_run.h"

namespace stress {
namespace {

using harness::keys;
using harness::Keys;

struct Scenario {
  const char* name;
  Keys script;
};

// A first game of Rome (it is shuffled and its SEQUENCE index rebuilt), two
// blocks revealed, then back to the menu and out (the catalogue written
// back).
Keys shuffle_and_write_back() {
  return keys(harness::Esc, harness::Enter, "ann", harness::PgDn, '?', harness::Right, '?', harness::Esc,
              harness::Esc, harness::Esc);
}

// The same with the study sheet on and three blocks missed in their clue
// windows (three appends to the study table); the sheet is not printed.
Keys study_table_appends() {
  Keys k = keys(harness::Esc, harness::Enter, "ann", harness::Enter, harness::Enter, harness::Enter, harness::Enter,
                'y');
  for (int b = 0; b < 3; ++b) k.add(keys(harness::Enter, harness::Esc, harness::Right));
  return k.add(keys(harness::Esc, harness::Esc, 'n', harness::Esc));
}

// Two quizzes, and the study table of an earlier run in the current folder
// (the fixture's: 30 records with their index), which the study sheet's
// first quiz makes anew.
void write_folder(harness::DataDir& dir) {
  dir.write({harness::numbered_quiz("Rome", "ROME", 20), harness::numbered_quiz("Venice", "VEN", 16)});
  for (const char* f : {"GWSTUDY.DBF", "GWSTUDY.NTX"})
    std::filesystem::copy_file(std::string(GRIDWIT_FIXTURES) + "/" + f, dir.work() + "/" + f);
}

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

enum class Failing { kWrite, kSync, kRename };

const char* failing_name(Failing f) {
  switch (f) {
    case Failing::kWrite: return "write";
    case Failing::kSync: return "flush";
    case Failing::kRename: return "rename";
  }
  return "";
}

class FailedWrites : public testing::TestWithParam<Scenario> {};

TEST_P(FailedWrites, LeaveEveryIndexWholeAndAreReported) {
  const Scenario& scenario = GetParam();
  xbase::PosixFileSystem disk;

  // A run without failures counts the calls, and must leave a sound folder.
  int writes = 0, syncs = 0, renames = 0;
  {
    harness::DataDir dir;
    write_folder(dir);
    xbase::FaultyFileSystem counting(disk);
    RunSetup setup;
    setup.file_system = &counting;
    const RunResult run = run_program(dir, scenario.script, setup);
    ASSERT_EQ(run.reports(), 0) << run.last_screen();
    ASSERT_EQ(folder_faults(dir), std::vector<std::string>{});
    writes = counting.writes();
    syncs = counting.syncs();
    renames = counting.renames();
    ASSERT_GT(writes, 0);
  }

  for (Failing failing : {Failing::kWrite, Failing::kSync, Failing::kRename}) {
    const int calls = failing == Failing::kWrite ? writes : failing == Failing::kSync ? syncs : renames;
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(failing_name(failing)) + " " + std::to_string(n) + " of " + std::to_string(calls));
      harness::DataDir dir;
      write_folder(dir);
      xbase::FaultyFileSystem faulty(disk);
      if (failing == Failing::kWrite) faulty.fail_write_at(n);
      if (failing == Failing::kSync) faulty.fail_sync_at(n);
      if (failing == Failing::kRename) faulty.fail_rename_at(n);
      RunSetup setup;
      setup.file_system = &faulty;
      const RunResult run = run_program(dir, scenario.script, setup);
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_FALSE(run.runaway);
      EXPECT_GE(run.count(Dismissed::kKitError), 1) << "the failure was not shown";
      EXPECT_EQ(folder_faults(dir), std::vector<std::string>{});
      if (HasFailure()) return;
    }
  }
}


class CountingReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError&) override { ++reports; }
  void report_fatal(const xbase::KitError&) override { ++reports; }
  int reports = 0;
};

// The study table's kind of work straight through the kit, long enough for
// the index to split its pages: 150 appends, then 40 records rewritten with
// new keys, each change kept up to date in the index in place.
void append_and_rewrite(xbase::FileSystem& fs, xbase::Reporter& reporter, const std::string& folder) {
  xbase::KitOptions options;
  options.file_system = &fs;
  xbase::TableKit kit(reporter, options);
  kit.table_create(folder + "/STUDY.DBF", {{"PLAYER", 'N', 1, 0}, {"RECORD", 'N', 4, 0}});
  const xbase::FieldHandle player = kit.table_field("PLAYER");
  const xbase::FieldHandle record = kit.table_field("RECORD");
  kit.index_create(folder + "/STUDY.NTX", "STR(PLAYER,1)+STR(RECORD,4)");
  for (int i = 1; i <= 150; ++i) {
    kit.table_blank_record();
    kit.table_put_number(player, 1 + i % 2);
    kit.table_put_number(record, (i * 37) % 1000);
    kit.table_append();
  }
  for (int i = 1; i <= 40; ++i) {
    kit.table_go(i * 3);
    kit.table_put_number(record, 5000 + i);
    kit.table_write_record(i * 3);
  }
  kit.table_close_all();
}

TEST(FailedWrites, InPlaceIndexChangesAreNeverLeftHalfDone) {
  xbase::PosixFileSystem disk;
  int writes = 0;
  {
    harness::DataDir dir;
    xbase::FaultyFileSystem counting(disk);
    CountingReporter reporter;
    append_and_rewrite(counting, reporter, dir.work());
    ASSERT_EQ(reporter.reports, 0);
    ASSERT_EQ(pair_faults(dir.work() + "/STUDY.DBF", dir.work() + "/STUDY.NTX"), std::vector<std::string>{});
    writes = counting.writes();
  }
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes));
    harness::DataDir dir;
    xbase::FaultyFileSystem faulty(disk);
    faulty.fail_write_at(n);
    CountingReporter reporter;
    append_and_rewrite(faulty, reporter, dir.work());
    EXPECT_GE(reporter.reports, 1);
    EXPECT_EQ(pair_faults(dir.work() + "/STUDY.DBF", dir.work() + "/STUDY.NTX"), std::vector<std::string>{});
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Stress, FailedWrites,
                         testing::Values(Scenario{"ShuffleAndWriteBack", shuffle_and_write_back()},
                                         Scenario{"StudyTableAppends", study_table_appends()}),
                         [](const testing::TestParamInfo<Scenario>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace stress
