// One NTX index file: reading its tree, walking it with cursors, seeking,
// changing it in place one entry at a time, and building it by bulk load.
//
// Equal keys stay in the order they were added: an entry goes after every
// entry with an equal key, and a bulk build takes equal keys in record order.
//
// Before the first walk, seek or change of an index opened from a file, its
// tree is gone over once (check_tree); one that is not a tree, such as pages
// shared by several parents, is refused with "Index file damaged" from then on.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/file_system.h"
#include "xbase/key_expression.h"
#include "xbase/ntx_format.h"
#include "xbase/status.h"

namespace xbase {

// A place in an index: the pages from the root down to the current entry.
// Every frame but the last names the child it went down into; the last one
// names the entry. No frames: before the first or past the last entry.
struct NtxCursor {
  struct Frame {
    NtxPage page;
    size_t pos = 0;
  };
  std::vector<Frame> path;
  uint64_t generation = 0;  // the index's generation when the cursor was set

  bool on_entry() const { return !path.empty(); }
  uint32_t record() const { return path.back().page.items[path.back().pos].record; }
  const std::string& key() const { return path.back().page.items[path.back().pos].key; }
};

struct NtxEntry {
  std::string key;
  uint32_t record = 0;
};

// The entries of a bulk build: the key of every record, key size bytes
// each, record 1 first; and the records in key order (equal keys in record
// order), each as its number - 1.
struct NtxBuildKeys {
  std::string keys;
  std::vector<uint32_t> order;
};

class NtxIndex {
 public:
  // Opens an existing index; its expression is read against the fields.
  static Status open(FileSystem& fs, const std::string& path, bool writable, const std::vector<DbfField>& fields,
                     std::unique_ptr<NtxIndex>* out);
  // Builds a new index of the entries into a file beside path, written
  // at once and synced, then renames it over path.
  static Status build(FileSystem& fs, const std::string& path, unsigned mode, bool keep_mode,
                      const KeyExpression& expression, const NtxBuildKeys& entries, std::unique_ptr<NtxIndex>* out);

  NtxIndex(const NtxIndex&) = delete;
  NtxIndex& operator=(const NtxIndex&) = delete;

  const std::string& path() const { return path_; }
  const NtxHeader& header() const { return header_; }
  const KeyExpression& expression() const { return expression_; }
  bool numeric() const { return expression_.numeric(); }
  int key_size() const { return header_.key_size; }
  // Raised by every change of the tree; cursors of older generations are stale.
  uint64_t generation() const { return generation_; }
  // Pages written since the index was opened (the header page included).
  int page_writes() const { return page_writes_; }
  // Pages taken back from the free list since the index was opened.
  int pages_reused() const { return pages_reused_; }

  Status first(NtxCursor* cursor) const;
  Status last(NtxCursor* cursor) const;
  Status next(NtxCursor* cursor) const;
  Status prev(NtxCursor* cursor) const;
  // The first entry whose key, over key.size() bytes (at most the key size),
  // is not less than key; no entry when there is none.
  Status seek(std::string_view key, NtxCursor* cursor) const;
  // The entry of that key and record; *found false when there is none.
  Status find(std::string_view key, uint32_t record, NtxCursor* cursor, bool* found) const;

  // Adds an entry after every entry with an equal key.
  Status insert(std::string_view key, uint32_t record);
  // Takes away the entry of that key and record; *found false when there is none.
  Status remove(std::string_view key, uint32_t record, bool* found);

  // Reads one tree page (for checks and tools).
  Status read_page(uint32_t offset, NtxPage* page) const;
  // Reads a raw page (for checks and tools).
  Status read_raw(uint32_t offset, unsigned char* raw) const;
  uint64_t file_end() const { return file_end_; }

 private:
  struct Changes;
  NtxIndex() = default;

  Status checked_tree() const;
  Status check_tree() const;
  Status descend(uint32_t page, NtxCursor* cursor, bool rightmost) const;
  Status check_not_on_path(const NtxCursor& cursor, uint32_t page) const;
  Status allocate_page(Changes* changes, uint32_t* offset);
  void free_page(Changes* changes, uint32_t offset);
  Status commit(Changes* changes);
  Status write_page(uint32_t offset, const unsigned char* raw);
  Status write_pages(const std::vector<unsigned char>& pages);
  Status need_writable() const;
  Status rebalance(NtxCursor* path, Changes* changes);

  std::unique_ptr<File> file_;
  std::string path_;
  bool writable_ = false;
  NtxHeader header_;
  KeyExpression expression_;
  uint64_t file_end_ = 0;  // where the next new page goes
  // The outcome of check_tree, made once before the tree's first use.
  mutable bool tree_checked_ = false;
  mutable Status tree_status_;
  uint64_t generation_ = 1;
  int page_writes_ = 0;
  int pages_reused_ = 0;
};

}  // namespace xbase
