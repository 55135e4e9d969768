/*
 * Checks tables against their indexes and gathers what is wrong as lines of text, an empty list
 * meaning no fault was found. The check of a single pair does the real work; the folder checks
 * only choose the paths, taking the quiz names from the catalogue, and join the lists.
 */
#include "stress/folder_check.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "xbase/dbf_table.h"
#include "xbase/file_system.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"
#include "xbase/table_kit.h"

namespace stress {

namespace fs = std::filesystem;

// Each stage needs the one before it, so the first failure ends the check with one line; only the
// full check at the end can add several.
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
    // The second detail is added only when there is one, since indexing a shorter list would be
    // out of bounds.
    faults.push_back(name + ": does not open" + (s.details().size() > 1 ? ": " + s.details()[1] : ""));
    return faults;
  }
  // An emptied index (its rebuild cut short) is built anew, as a missing
  // one is, by the next program that opens the table.
  if (!xbase::index_exists(index_path, xbase::real_disk())) return faults;
  const std::string index_name = fs::path(index_path).filename().string();
  std::unique_ptr<xbase::NtxIndex> index;
  // The index is opened against the table's own fields, so the table has to be open by now.
  s = xbase::NtxIndex::open(disk, index_path, false, table->fields(), &index);
  if (!s.is_ok()) {
    faults.push_back(index_name + ": does not open" + (s.details().size() > 1 ? ": " + s.details()[1] : ""));
    return faults;
  }
  for (const std::string& f : xbase::check_index(*table, *index).faults) faults.push_back(index_name + ": " + f);
  return faults;
}

std::vector<std::string> data_folder_faults(const harness::DataDir& dir) {
  std::vector<std::string> faults = pair_faults(dir.path("GW.DBF"), dir.path("GW.NTX"));
  // The quiz names come from the catalogue, so a faulty one ends the check before it is read.
  if (!faults.empty()) return faults;
  for (const harness::CatalogueRecord& quiz : dir.read_catalogue()) {
    // A file name of ROME gives ROME1.DBF with ROME3.NTX, and ROME4.DBF with ROME5.NTX.
    for (const auto& [table, index] : {std::pair{"1.DBF", "3.NTX"}, std::pair{"4.DBF", "5.NTX"}}) {
      std::vector<std::string> more = pair_faults(dir.path(quiz.file_name + table), dir.path(quiz.file_name + index));
      // Several records may name the same quiz files, so a fault already listed is not added
      // again.
      for (std::string& f : more)
        if (std::find(faults.begin(), faults.end(), f) == faults.end()) faults.push_back(std::move(f));
    }
  }
  return faults;
}

std::vector<std::string> study_table_faults(const harness::DataDir& dir) {
  return pair_faults(dir.work() + "/GWSTUDY.DBF", dir.work() + "/GWSTUDY.NTX");
}

std::vector<std::string> folder_faults(const harness::DataDir& dir) {
  std::vector<std::string> faults = data_folder_faults(dir);
  const std::vector<std::string> study = study_table_faults(dir);
  faults.insert(faults.end(), study.begin(), study.end());
  return faults;
}

}  // namespace stress
