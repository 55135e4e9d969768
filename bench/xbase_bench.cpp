// Speed of the table kit on quiz-sized tables: building the SEQUENCE index
// of a 32,767-record table, 10,000 appends with one index open, 10,000
// seeks, and a walk of a 32,767-record index, with and without its opening.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "xbase/reporter.h"
#include "xbase/table_kit.h"

namespace {

// Times index building, appending, seeking and walking in the table kit, mostly on one shared
// table of 32,767 records. The first benchmark that calls quiz_table() makes that table and its
// SEQUENCE index in the scratch folder; the call comes before the timed loop, so the cost stays
// out of the figures, and later benchmarks open the same files. Each benchmark has its own kit and
// reporter, and marks itself failed after its loop by the reporter's error count or, for the
// walks, by the number of records seen.
constexpr int kRecords = 32767;

// Errors are counted without being printed, so that a benchmark can look at the count once its
// loop is over. A fatal error leaves through std::exit, which still runs the exit handler that
// removes the scratch folder.
class QuietReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError&) override { ++errors; }
  void report_fatal(const xbase::KitError&) override { std::exit(1); }
  int errors = 0;
};

// The folder is made at the first call and the same path comes back afterwards, so files made for
// one benchmark are there for the next.
std::string scratch() { return bench::scratch("gw-xbase-bench"); }

std::vector<xbase::FieldSpec> quiz_fields() {
  return {{"ID", 'N', 5, 0}, {"NAME1", 'C', 15, 0}, {"NAME2", 'C', 15, 0}, {"SEQUENCE", 'N', 3, 0}};
}

// A quiz data table of kRecords items with shuffled SEQUENCE values, made once.
const std::string& quiz_table() {
  static const std::string path = [] {
    std::string p = scratch() + "/QUIZ1.DBF";
    QuietReporter reporter;
    xbase::TableKit kit(reporter);
    kit.table_create(p, quiz_fields());
    xbase::FieldHandle id = kit.table_field("ID");
    xbase::FieldHandle name = kit.table_field("NAME1");
    xbase::FieldHandle seq = kit.table_field("SEQUENCE");
    // The fixed seed gives the same table on every run. The remainder, 0 to 999, fits the three
    // digits of SEQUENCE; 32,767 records over 1,000 values make about 33 records to a key, so the
    // index is full of duplicates.
    std::mt19937 random(1);
    for (int i = 1; i <= kRecords; ++i) {
      kit.table_blank_record();
      kit.table_put_number(id, i);
      kit.table_put_text(name, "Item " + std::to_string(i));
      kit.table_put_number(seq, static_cast<int32_t>(random() % 1000));
      kit.table_append();
    }
    // Built once the records are in, so the appends above have no index to keep up. The seek and
    // walk benchmarks open this file by name and therefore must call quiz_table() before
    // index_open.
    kit.index_create(scratch() + "/QUIZ3.NTX", "SEQUENCE");
    kit.table_close_all();
    return p;
  }();
  return path;
}

void BM_IndexCreateSequence(benchmark::State& state) {
  QuietReporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_open(quiz_table());
  for (auto _ : state) benchmark::DoNotOptimize(kit.index_create(scratch() + "/BUILT.NTX", "SEQUENCE"));
  // Counting records, not indexes, makes the reported rate records per second.
  state.SetItemsProcessed(state.iterations() * kRecords);
  if (reporter.errors != 0) state.SkipWithError("kit reported errors");
}
BENCHMARK(BM_IndexCreateSequence)->Unit(benchmark::kMillisecond);

void BM_Append10000WithIndex(benchmark::State& state) {
  QuietReporter reporter;
  std::mt19937 random(2);
  for (auto _ : state) {
    // Every iteration needs a new, empty table and index, or the appends would start from a bigger
    // tree each time. Making them is kept off the clock, as is closing them below.
    state.PauseTiming();
    xbase::TableKit kit(reporter);
    kit.table_create(scratch() + "/APPEND1.DBF", quiz_fields());
    kit.index_create(scratch() + "/APPEND3.NTX", "SEQUENCE");
    xbase::FieldHandle id = kit.table_field("ID");
    xbase::FieldHandle seq = kit.table_field("SEQUENCE");
    state.ResumeTiming();
    for (int i = 1; i <= 10000; ++i) {
      kit.table_blank_record();
      kit.table_put_number(id, i);
      kit.table_put_number(seq, static_cast<int32_t>(random() % 1000));
      kit.table_append();
    }
    state.PauseTiming();
    kit.table_close_all();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  if (reporter.errors != 0) state.SkipWithError("kit reported errors");
}
BENCHMARK(BM_Append10000WithIndex)->Unit(benchmark::kMillisecond);

void BM_Seek10000(benchmark::State& state) {
  QuietReporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_open(quiz_table());
  kit.index_open(scratch() + "/QUIZ3.NTX");
  std::mt19937 random(3);
  for (auto _ : state) {
    // The keys come from the same 0 to 999 as the table's, so the seeks look for values the index
    // can hold.
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(kit.table_seek_number(static_cast<int32_t>(random() % 1000)));
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  if (reporter.errors != 0) state.SkipWithError("kit reported errors");
}
BENCHMARK(BM_Seek10000)->Unit(benchmark::kMillisecond);

void BM_Walk32767(benchmark::State& state) {
  QuietReporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_open(quiz_table());
  kit.index_open(scratch() + "/QUIZ3.NTX");
  kit.table_set_filter(xbase::record_is_deleted);
  int64_t seen = 0;
  for (auto _ : state) {
    for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) ++seen;
  }
  // Each pass must meet all 32,767 records: the filter may drop none of them, and a walk cut short
  // would otherwise pass for a fast one.
  if (seen != state.iterations() * kRecords) state.SkipWithError("walk missed records");
  state.SetItemsProcessed(seen);
}
BENCHMARK(BM_Walk32767)->Unit(benchmark::kMillisecond);

// The index opened anew before each walk, as the game opens it for a deal:
// the opening's check of the tree is paid every time.
void BM_OpenAndWalk32767(benchmark::State& state) {
  QuietReporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_open(quiz_table());
  kit.table_set_filter(xbase::record_is_deleted);
  int64_t seen = 0;
  for (auto _ : state) {
    xbase::IndexHandle index = kit.index_open(scratch() + "/QUIZ3.NTX");
    for (kit.table_top(); !kit.table_eof(); kit.table_skip(1)) ++seen;
    // Closing is timed too; it lets the next iteration open the index afresh.
    kit.index_close(index);
  }
  if (seen != state.iterations() * kRecords) state.SkipWithError("walk missed records");
  state.SetItemsProcessed(seen);
}
BENCHMARK(BM_OpenAndWalk32767)->Unit(benchmark::kMillisecond);

// Opening the index and going to its first entry: the part of a deal that
// the check of the tree weighs on most.
void BM_OpenAndTop32767(benchmark::State& state) {
  QuietReporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_open(quiz_table());
  for (auto _ : state) {
    xbase::IndexHandle index = kit.index_open(scratch() + "/QUIZ3.NTX");
    // No filter is set here, unlike in the two walks.
    kit.table_top();
    kit.index_close(index);
  }
  if (reporter.errors != 0) state.SkipWithError("kit reported errors");
}
BENCHMARK(BM_OpenAndTop32767)->Unit(benchmark::kMicrosecond);

}  // namespace
