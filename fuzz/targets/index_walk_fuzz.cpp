// An index file from anywhere, beside a fixture table: the kit opens it,
// walks the table in its order forwards and backwards and seeks keys; the
// full index check reads the whole tree; neither changes the file. Then
// the index is changed in place (entries added and taken away), which must
// report a damaged tree rather than crash on it.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "xbase/dbf_table.h"
#include "xbase/file_system.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"
#include "xbase/number_text.h"
#include "xbase/table_kit.h"

namespace fuzz {

namespace {

constexpr int kMaxSteps = 20000;
constexpr size_t kKeptEntries = 64;

struct FixtureTable {
  std::string path;
  std::unique_ptr<xbase::DbfTable> dbf;
};

const FixtureTable& fixture_table(size_t which) {
  static std::map<size_t, FixtureTable> tables;
  auto it = tables.find(which);
  if (it != tables.end()) return it->second;
  FixtureTable t;
  const std::string name = kIndexTables[which];
  const std::string bytes = read_whole_file(fixtures_folder() + "/" + name);
  FUZZ_CHECK(!bytes.empty());
  t.path = write_scratch_file(name, bytes);
  static xbase::PosixFileSystem disk;
  FUZZ_CHECK(xbase::DbfTable::open(disk, t.path, false, &t.dbf).is_ok());
  return tables.emplace(which, std::move(t)).first->second;
}

// The table in index order, then backwards from its end; seeks of the keys
// met and of bytes of the input.
void walk_through_kit(const std::string& table_path, const std::string& index_path, std::string_view extra,
                      CountingReporter& reporter) {
  xbase::KitOptions options;
  options.read_only = true;
  xbase::TableKit kit(reporter, options);
  if (kit.table_open(table_path) <= 0) return;
  const xbase::IndexHandle index = kit.index_open(index_path);
  if (index <= 0) return;
  const xbase::NtxIndex* ntx = kit.index_file(index);
  FUZZ_CHECK(ntx != nullptr);
  const int32_t count = kit.table_record_count();

  // A walk ends at the end of the table or at the first report: after a
  // failed move the table stands where it stood.
  std::vector<int32_t> met;
  int steps = 0;
  const int reports = reporter.reports();
  for (kit.table_top_unfiltered(); !kit.table_eof() && steps < kMaxSteps && reporter.reports() == reports;
       kit.table_skip_unfiltered(1), ++steps) {
    const int32_t r = kit.table_record_number();
    FUZZ_CHECK(r >= 1 && r <= count);
    if (met.size() < kKeptEntries) met.push_back(r);
  }
  kit.table_set_filter(xbase::record_is_deleted);
  steps = 0;
  const int filtered_reports = reporter.reports();
  for (kit.table_top(); !kit.table_eof() && steps < kMaxSteps && reporter.reports() == filtered_reports;
       kit.table_skip(1), ++steps) {
  }
  kit.table_go(count);
  for (steps = 0; steps < 64; ++steps) kit.table_skip(-1);

  for (int32_t r : met) {
    kit.table_go(r);
    const std::string key = ntx->expression().evaluate(kit.record_buffer());
    const int result = ntx->numeric() ? kit.table_seek_text(std::to_string(xbase::numeric_key_value(key)))
                                      : kit.table_seek_text(key);
    FUZZ_CHECK(result >= -1 && result <= 3);
    kit.table_skip_unfiltered(1);
  }
  if (!extra.empty()) {
    FUZZ_CHECK(kit.table_seek_text(extra) <= 3);
    FUZZ_CHECK(kit.table_seek_number(static_cast<int32_t>(extra.size()) - 4) <= 3);
  }
}

// Adds and takes away entries in place, then checks the tree again.
void change_in_place(const FixtureTable& table, const std::string& index_path) {
  xbase::PosixFileSystem disk;
  std::unique_ptr<xbase::NtxIndex> ntx;
  if (!xbase::NtxIndex::open(disk, index_path, true, table.dbf->fields(), &ntx).is_ok()) return;
  std::vector<xbase::NtxEntry> entries;
  xbase::NtxCursor cursor;
  xbase::Status s = ntx->first(&cursor);
  for (int steps = 0; s.is_ok() && cursor.on_entry() && entries.size() < kKeptEntries && steps < kMaxSteps; ++steps) {
    entries.push_back(xbase::NtxEntry{cursor.key(), cursor.record()});
    s = ntx->next(&cursor);
  }
  const int32_t count = table.dbf->record_count();
  for (int32_t r = 1; r <= std::min<int32_t>(count, 3); ++r) {
    std::string record;
    if (!table.dbf->read_record(r, &record).is_ok()) continue;
    const std::string key = ntx->expression().evaluate(record);
    FUZZ_CHECK(key.size() == static_cast<size_t>(ntx->key_size()));
    if (!ntx->insert(key, static_cast<uint32_t>(count + r)).is_ok()) break;
  }
  for (size_t i = 0; i < entries.size(); i += 2) {
    bool found = false;
    if (!ntx->remove(entries[i].key, entries[i].record, &found).is_ok()) break;
  }
  (void)xbase::check_index(*table.dbf, *ntx);
}

}  // namespace

int index_walk(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t which = data[0] % std::size(kIndexTables);
  const FixtureTable& table = fixture_table(which);
  const std::string_view ntx_bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string index_path = write_scratch_file("I.NTX", ntx_bytes);
  const std::string_view extra = ntx_bytes.substr(ntx_bytes.size() - std::min<size_t>(ntx_bytes.size(), 6));

  CountingReporter reporter;
  walk_through_kit(table.path, index_path, extra, reporter);
  int faults = 0;
  {
    xbase::PosixFileSystem disk;
    std::unique_ptr<xbase::NtxIndex> ntx;
    xbase::Status s = xbase::NtxIndex::open(disk, index_path, false, table.dbf->fields(), &ntx);
    if (s.is_ok()) {
      const xbase::IndexCheck check = xbase::check_index(*table.dbf, *ntx);
      faults = static_cast<int>(check.faults.size());
    }
  }
  // An index only read is never written.
  FUZZ_CHECK(read_whole_file(index_path) == ntx_bytes);
  change_in_place(table, index_path);
  return reporter.reports() + faults;
}

}  // namespace fuzz
