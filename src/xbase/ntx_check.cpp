/*
 * Checks an index against its table and collects the faults found, instead of stopping at the
 * first. The walk over the tree comes first, because it gathers the entries in key order and the
 * set of pages met, and the later steps rest on both. The entries are then compared with the
 * records and looked up again through seek. Last, the free list adds its pages to the same set, so
 * that a page still absent from it belongs to nothing.
 */
#include "xbase/ntx_check.h"

#include <map>
#include <set>

#include "xbase/byte_order.h"

namespace xbase {

namespace {

struct Walker {
  const NtxIndex& index;
  IndexCheck& out;
  std::set<uint32_t> seen;
  std::vector<NtxEntry> entries;  // in tree order
  int leaf_depth = 0;

  // Only the first 200 faults are kept, so a badly damaged index cannot grow the list without end.
  void fault(const std::string& text) {
    if (out.faults.size() < 200) out.faults.push_back(text);
  }
  std::string page_text(uint32_t page) { return "page " + std::to_string(page) + ": "; }

  // Goes over all max_items + 1 offsets, also those past the key count, which read_page does not
  // look at. With max_items 50 and items of 18 bytes, the offsets less first_slot must be 0, 18,
  // up to 900, each once.
  void check_slots(uint32_t offset) {
    unsigned char raw[kNtxPageSize];
    // No fault is told here: walk has just read the same page and reports a failed read itself.
    if (!index.read_raw(offset, raw).is_ok()) return;
    const NtxLayout layout(index.header());
    std::set<int> offsets;
    for (int i = 0; i <= layout.max_items; ++i) {
      int at = get_u16(raw + 2 + 2 * i);
      int slot = at - layout.first_slot();
      if (slot < 0 || slot % layout.item_size != 0 || slot / layout.item_size > layout.max_items ||
          !offsets.insert(at).second) {
        fault(page_text(offset) + "item offsets are not a permutation of the slots");
        return;
      }
    }
  }

  void walk(uint32_t offset, int depth, bool root) {
    // Entered before the page is read, which ends a loop of pages and keeps an unreadable page
    // from also being told as lost.
    if (!seen.insert(offset).second) {
      fault(page_text(offset) + "met twice in the tree");
      return;
    }
    ++out.tree_pages;
    NtxPage page;
    Status s = index.read_page(offset, &page);
    if (!s.is_ok()) {
      std::string text;
      for (const auto& d : s.details()) text += (text.empty() ? "" : ", ") + d;
      fault(text);
      return;
    }
    check_slots(offset);
    // An empty root is allowed: it is the tree of an index without entries.
    if (!root && page.items.empty()) fault(page_text(offset) + "no keys below the root");
    if (page.leaf()) {
      // Depths count from 1, so 0 means no leaf so far. The first leaf met sets the depth the
      // others must have.
      if (leaf_depth == 0) leaf_depth = depth;
      if (depth != leaf_depth) fault(page_text(offset) + "leaf at depth " + std::to_string(depth));
      for (const NtxItem& it : page.items) entries.push_back(NtxEntry{it.key, it.record});
      return;
    }
    // A branch has one child more than it has items. With two items the order is child 0, item 0,
    // child 1, item 1, child 2, which yields the entries in key order.
    for (size_t i = 0; i <= page.items.size(); ++i) {
      walk(page.child(i), depth + 1, false);
      if (i < page.items.size()) entries.push_back(NtxEntry{page.items[i].key, page.items[i].record});
    }
  }
};

}  // namespace

IndexCheck check_index(const DbfTable& table, const NtxIndex& index) {
  IndexCheck out;
  Walker w{index, out, {}, {}, 0};
  w.walk(index.header().root, 1, true);
  out.depth = w.leaf_depth;
  out.keys = static_cast<int>(w.entries.size());

  // Order, and each key against its record.
  const int32_t count = table.record_count();
  // Indexed by record number, so place 0 stays unused.
  std::vector<int> times(static_cast<size_t>(count) + 1, 0);
  std::map<std::string, uint32_t> first_of_key;
  for (size_t i = 0; i < w.entries.size(); ++i) {
    const NtxEntry& e = w.entries[i];
    // Equal keys may follow each other; only a smaller key after a larger one is a fault.
    if (i > 0 && w.entries[i - 1].key > e.key) w.fault("entry " + std::to_string(i + 1) + ": key out of order");
    // emplace leaves an existing key alone, so each key keeps the record of its first entry in
    // tree order.
    first_of_key.emplace(e.key, e.record);
    if (e.record < 1 || e.record > static_cast<uint32_t>(count)) {
      w.fault("entry " + std::to_string(i + 1) + ": record " + std::to_string(e.record) + " not in the table");
      continue;
    }
    // Counted before the record is read: a record that cannot be read is not also told as missing.
    ++times[e.record];
    std::string record;
    if (!table.read_record(static_cast<int32_t>(e.record), &record).is_ok()) {
      w.fault("record " + std::to_string(e.record) + " cannot be read");
      continue;
    }
    if (index.expression().evaluate(record) != e.key)
      w.fault("record " + std::to_string(e.record) + ": key differs from the record");
  }
  for (int32_t r = 1; r <= count; ++r) {
    const int n = times[static_cast<size_t>(r)];
    if (n != 1)
      w.fault("record " + std::to_string(r) +
              (n == 0 ? ": missing from the index" : ": named " + std::to_string(n) + " times in the index"));
  }

  // A seek of every key lands on its first entry. A seek refused (a tree
  // unsound as a whole refuses them all) is told once.
  for (const auto& [key, record] : first_of_key) {
    NtxCursor c;
    Status s = index.seek(key, &c);
    if (!s.is_ok()) {
      std::string text = "seek refused";
      for (const auto& d : s.details()) text += ", " + d;
      w.fault(text);
      break;
    }
    if (!c.on_entry() || c.key() != key || c.record() != record)
      w.fault("seek of the key of record " + std::to_string(record) + " misses it");
  }

  // The free list, and no page lost.
  const NtxLayout layout(index.header());
  uint32_t free = index.header().free_page;
  while (free != 0) {
    if (!ntx_page_in_file(free, index.file_end())) {
      w.fault("free list: page " + std::to_string(free) + " outside the file");
      break;
    }
    // The set already holds the tree's pages, so one failed insert covers both a page in use and a
    // list that loops.
    if (!w.seen.insert(free).second) {
      w.fault("free list: page " + std::to_string(free) + " also in use or met twice");
      break;
    }
    ++out.free_pages;
    unsigned char raw[kNtxPageSize];
    if (!index.read_raw(free, raw).is_ok()) {
      w.fault("free list: page " + std::to_string(free) + " cannot be read");
      break;
    }
    free = free_page_next(raw, layout);
  }
  // Starts after the header page. When the free list broke off early, the free pages beyond the
  // break are told here too.
  for (uint64_t page = kNtxPageSize; page < index.file_end(); page += kNtxPageSize) {
    if (w.seen.count(static_cast<uint32_t>(page)) == 0)
      w.fault("page " + std::to_string(page) + ": neither in the tree nor free");
  }
  return out;
}

}  // namespace xbase
