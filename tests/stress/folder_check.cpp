#include "stress/folder_check.h"

#include <filesystem>
#include <memory>

#include "platform/xbase/dbf_table.h"
#include "platform/xbase/file_system.h"
#include "platform/xbase/ntx_check.h"
#include "platform/xbase/ntx_index.h"
#include "platform/xbase/table_kit.h"

namespace stress {

namespace fs = std::filesystem;

std::vector<std::string> pair_faults(const std::string& table_path, const std::string& index_path) {
  std::vector<std::string> faults;
  const std::string name = fs::path(table_path).filename().string();
  if (!fs::exists(table_path)) {
    if (fs::exists(index_path)) faults.push_back(name + ": missing, its index is there");
    return faults;
  }
  xbase::PosixFileSystem disk;
  std::unique_ptr<xbase::DbfTable> table;
  xbase::Status s = xbase::DbfTable::open(disk, table_path, false, &table);
  if (!s.is_ok()) {
    faults.push_back(name + ": does not open" + (s.details().size() > 1 ? ": " + s.details()[1] : ""));
    return faults;
  }
  if (!fs::exists(index_path)) return faults;
  const std::string index_name = fs::path(index_path).filename().string();
  std::unique_ptr<xbase::NtxIndex> index;
  s = xbase::NtxIndex::open(disk, index_path, false, table->fields(), &index);
  if (!s.is_ok()) {
    faults.push_back(index_name + ": does not open" + (s.details().size() > 1 ? ": " + s.details()[1] : ""));
    return faults;
  }
  for (const std::string& f : xbase::check_index(*table, *index).faults) faults.push_back(index_name + ": " + f);
  return faults;
}

std::vector<std::string> folder_faults(const harness::DataDir& dir) {
  std::vector<std::string> faults;
  auto add = [&faults](const std::vector<std::string>& more) { faults.insert(faults.end(), more.begin(), more.end()); };
  add(pair_faults(dir.path("GW.DBF"), dir.path("GW.NTX")));
  if (faults.empty()) {
    for (const harness::CatalogueRecord& quiz : dir.read_catalogue()) {
      add(pair_faults(dir.path(quiz.file_name + "1.DBF"), dir.path(quiz.file_name + "3.NTX")));
      add(pair_faults(dir.path(quiz.file_name + "4.DBF"), dir.path(quiz.file_name + "5.NTX")));
    }
  }
  const std::string study = dir.work() + "/GWSTUDY.DBF";
  if (fs::exists(study) || fs::exists(dir.work() + "/GWSTUDY.NTX")) add(pair_faults(study, dir.work() + "/GWSTUDY.NTX"));
  return faults;
}

}  // namespace stress
