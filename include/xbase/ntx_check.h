// A full check of an index against its table, for the tools and the tests:
// every record once, each key equal to its record's key, key order, a seek
// of every key, equal leaf depth, counts within max items, offsets a
// permutation of the slots, a sound free list and no page lost.
#pragma once

#include <string>
#include <vector>

#include "xbase/dbf_table.h"
#include "xbase/ntx_index.h"

namespace xbase {

struct IndexCheck {
  std::vector<std::string> faults;  // empty when the index is sound
  int depth = 0;                    // 1: the root is a leaf
  int tree_pages = 0;
  int free_pages = 0;
  int keys = 0;
};

IndexCheck check_index(const DbfTable& table, const NtxIndex& index);

}  // namespace xbase
