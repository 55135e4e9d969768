// The kit's inner state, shared by the files that implement TableKit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xbase/dbf_table.h"
#include "xbase/file_system.h"
#include "xbase/ntx_index.h"
#include "xbase/table_kit.h"

namespace xbase {

struct OpenIndex {
  IndexHandle handle = 0;
  std::unique_ptr<NtxIndex> ntx;
  std::string identity;
};

struct OpenTable {
  TableHandle handle = 0;
  std::unique_ptr<DbfTable> dbf;
  std::string identity;  // the real path, to find a table opened twice
  std::string record;    // the record buffer, deletion byte first
  int32_t record_number = 0;
  bool eof = true;
  bool changed = false;
  std::vector<RecordFilter> filters;
  std::vector<OpenIndex> indexes;  // in the order attached; the last one controls
  // The place in the controlling index of record cursor_for (0: none). When
  // that record has no entry, the cursor stands on the entry after it.
  NtxCursor cursor;
  int32_t cursor_for = 0;
  bool cursor_ahead = false;
};

struct TableKit::State {
  KitOptions options;
  PosixFileSystem disk;
  FileSystem* fs = nullptr;
  std::vector<std::unique_ptr<OpenTable>> tables;  // in the order they were opened
  TableHandle selected = 0;
  TableHandle next_table = 1;
  IndexHandle next_index = 1;
  std::vector<std::pair<TableHandle, int>> fields;  // field handle - 1 -> (table, field index)
};

}  // namespace xbase
