// A table file from anywhere: the kit opens it, walks it in record order
// with and without the deletion filter, reads every field of every record
// and goes to records at the edges; a file only read stays as it was. Then
// a kit that may write rewrites the first record and appends one, and the
// table must still open with one record more.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "xbase/dbf_table.h"
#include "xbase/table_kit.h"

namespace fuzz {

namespace {

constexpr int kMaxSteps = 20000;
constexpr size_t kMaxFieldText = 256;

xbase::DbfDate fixed_date() { return xbase::DbfDate{2024, 6, 1}; }

struct Opened {
  bool ok = false;
  int32_t count = 0;
};

// Reads every field of the current record and checks what the kit promises
// of the texts. Of fields named alike the name finds the first.
void read_fields(xbase::TableKit& kit, const std::vector<xbase::FieldHandle>& handles,
                 const std::vector<xbase::DbfField>& fields) {
  for (size_t i = 0; i < handles.size(); ++i) {
    std::string text = kit.table_get_text(handles[i]);
    size_t first = 0;
    while (fields[first].name != fields[i].name) ++first;
    FUZZ_CHECK(text.size() == static_cast<size_t>(fields[first].width));
    FUZZ_CHECK(text.size() <= kMaxFieldText);
    (void)kit.table_get_number(handles[i]);
  }
}

Opened walk_read_only(const std::string& path, CountingReporter& reporter) {
  Opened out;
  xbase::KitOptions options;
  options.read_only = true;
  options.today = fixed_date;
  xbase::TableKit kit(reporter, options);
  kit.table_kit_init();
  const xbase::TableHandle table = kit.table_open(path);
  if (table <= 0) return out;
  const xbase::DbfTable* dbf = kit.table_file(table);
  FUZZ_CHECK(dbf != nullptr);
  out.ok = true;
  out.count = kit.table_record_count();
  std::vector<xbase::DbfField> fields = dbf->fields();
  std::vector<xbase::FieldHandle> handles;
  for (const xbase::DbfField& f : fields) handles.push_back(kit.table_field(f.name));

  int steps = 0;
  int32_t expected = 1;
  for (kit.table_top_unfiltered(); !kit.table_eof() && steps < kMaxSteps; kit.table_skip_unfiltered(1), ++steps) {
    FUZZ_CHECK(kit.table_record_number() == expected);
    ++expected;
    read_fields(kit, handles, fields);
    (void)xbase::record_is_deleted(kit);
  }
  if (steps < kMaxSteps) FUZZ_CHECK(kit.table_record_number() == out.count + 1);

  kit.table_set_filter(xbase::record_is_deleted);
  steps = 0;
  for (kit.table_top(); !kit.table_eof() && steps < kMaxSteps; kit.table_skip(1), ++steps) {
    FUZZ_CHECK(!xbase::record_is_deleted(kit));
    read_fields(kit, handles, fields);
  }
  for (int32_t r : {0, -1, 1, out.count}) {
    if (r > out.count) continue;  // past the end: a read error, as it should be
    kit.table_go(r);
    read_fields(kit, handles, fields);
  }
  kit.table_skip(-1);
  kit.table_close_all();
  return out;
}

void change_and_reopen(const std::string& path, const Opened& before) {
  CountingReporter reporter;
  xbase::KitOptions options;
  options.today = fixed_date;
  bool appended = false;
  {
    xbase::TableKit kit(reporter, options);
    const xbase::TableHandle table = kit.table_open(path);
    if (table <= 0) return;
    std::vector<xbase::DbfField> fields = kit.table_file(table)->fields();
    std::vector<xbase::FieldHandle> handles;
    for (const xbase::DbfField& f : fields) handles.push_back(kit.table_field(f.name));
    if (before.count >= 1) {
      kit.table_go(1);
      for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].type == 'N') kit.table_put_number(handles[i], -1234);
      kit.table_write_record(1);
    }
    kit.table_blank_record();
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].type == 'N')
        kit.table_put_number(handles[i], 42);
      else
        kit.table_put_text(handles[i], "fuzz");
    }
    const int before_reports = reporter.reports();
    kit.table_append();
    appended = reporter.reports() == before_reports;
    kit.table_close_all();
  }
  if (reporter.reports() != 0 || !appended) return;

  CountingReporter again;
  xbase::KitOptions read_only;
  read_only.read_only = true;
  xbase::TableKit kit(again, read_only);
  const xbase::TableHandle table = kit.table_open(path);
  FUZZ_CHECK(table > 0);
  FUZZ_CHECK(kit.table_record_count() == before.count + 1);
  kit.table_go(before.count + 1);
  FUZZ_CHECK(again.reports() == 0);
}

}  // namespace

int table_walk(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = write_scratch_file("T.DBF", bytes);
  CountingReporter reporter;
  const Opened opened = walk_read_only(path, reporter);
  // A table only read is never written.
  FUZZ_CHECK(read_whole_file(path) == bytes);
  if (opened.ok) change_and_reopen(path, opened);
  return reporter.reports();
}

}  // namespace fuzz
