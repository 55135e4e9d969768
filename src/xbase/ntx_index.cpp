#include "xbase/ntx_index.h"

#include <algorithm>
#include <cstring>

#include "xbase/byte_order.h"

namespace xbase {

namespace {

constexpr size_t kMaxDepth = 32;  // far beyond any real tree; stops a loop of pages
constexpr uint64_t kCheckBlockBytes = 64 * kNtxPageSize;  // read at once by check_tree

int compare_keys(std::string_view a, std::string_view b, size_t n) {
  return std::memcmp(a.data(), b.data(), n);
}

Status corrupt(const std::string& path, uint32_t page, const std::string& why) {
  return Status::error(kErrorCorruptIndex, {path, "page at " + std::to_string(page), why});
}

}  // namespace

struct NtxIndex::Changes {
  std::map<uint32_t, const NtxPage*> dirty;
  std::deque<NtxPage> made;  // pages read or made during the change; stable addresses
  std::vector<std::pair<uint32_t, uint32_t>> freed;  // (page, next free page)
  bool header = false;

  void mark(const NtxPage& page) { dirty[page.offset] = &page; }
};

Status NtxIndex::open(FileSystem& fs, const std::string& path, bool writable, const std::vector<DbfField>& fields,
                      std::unique_ptr<NtxIndex>* out) {
  std::unique_ptr<File> file = open_fresh(fs, path, writable);
  if (!file) return Status::error(kErrorOpen, path, "");
  uint64_t size = 0;
  if (!file->size(&size)) return Status::error(kErrorRead, path, "");
  if (size < kNtxPageSize) return Status::error(kErrorNotIndex, path, "file shorter than an index header");
  unsigned char raw[kNtxPageSize];
  if (!file->read_at(0, raw, sizeof raw)) return Status::error(kErrorRead, path, "");
  NtxHeader header;
  Status s = decode_ntx_header(raw, size, path, &header);
  if (!s.is_ok()) return s;
  KeyExpression expression;
  s = KeyExpression::parse(header.expression, fields, &expression);
  if (!s.is_ok()) return s.add_detail(path);
  if (expression.key_size() != header.key_size || expression.decimals() != header.decimals)
    return Status::error(kErrorCorruptIndex, path, "key size does not match the key expression");

  std::unique_ptr<NtxIndex> index(new NtxIndex());
  index->file_ = std::move(file);
  index->path_ = path;
  index->writable_ = writable;
  index->header_ = std::move(header);
  index->expression_ = std::move(expression);
  index->file_end_ = size / kNtxPageSize * kNtxPageSize;
  *out = std::move(index);
  return Status::ok();
}

Status NtxIndex::build(FileSystem& fs, const std::string& path, unsigned mode, bool keep_mode,
                       const KeyExpression& expression, const NtxBuildKeys& entries,
                       std::unique_ptr<NtxIndex>* out) {
  NtxHeader header = new_ntx_header(expression.text(), expression.key_size(), expression.decimals());
  if (header.max_items == 0) return Status::error(kErrorBadExpression, {expression.text(), "key too long for a page"});
  const std::string temp = path + ".new";
  std::unique_ptr<File> file = create_fresh(fs, temp, mode);
  if (!file) return Status::error(kErrorCreate, temp, "");
  if (keep_mode) fs.set_mode(temp, mode);

  std::unique_ptr<NtxIndex> index(new NtxIndex());
  index->file_ = std::move(file);
  index->path_ = temp;
  index->writable_ = true;
  index->header_ = header;
  index->expression_ = expression;
  const NtxLayout layout(header);
  const size_t max = header.max_items;
  const size_t half = header.half_page;
  const size_t key_size = header.key_size;

  // The whole file in memory, the header page first, then one level at a
  // time, bottom up: each page takes max entries and passes the next one up,
  // except that the last two pages of a level share what is left so that
  // both hold at least half a page. The leaves take the entries in key
  // order; a level above names its entries by their place in that order.
  std::vector<unsigned char> pages(kNtxPageSize);
  // Every page but the last of a level holds at least half a page, so the
  // levels take fewer than twice the leaves: room for them all at once.
  pages.reserve((2 * (entries.order.size() / std::max<size_t>(half, 1) + 1) + kMaxDepth) * kNtxPageSize);
  std::vector<uint32_t> level, up, children, up_children;
  bool leaves = true;
  for (;;) {
    up.clear();
    up_children.clear();
    auto place = [&](size_t k) { return leaves ? static_cast<uint32_t>(k) : level[k]; };
    size_t i = 0, c = 0, left = leaves ? entries.order.size() : level.size();
    for (;;) {
      size_t take = left;
      if (left > max) take = left - (max + 1) >= half ? max : left / 2;
      const auto offset = static_cast<uint32_t>(pages.size());
      pages.resize(pages.size() + kNtxPageSize);
      const uint32_t right = children.empty() ? 0 : children[c + take];
      encode_ntx_items(layout, take, right,
                       [&](size_t j, uint32_t* child, uint32_t* record) {
                         const uint32_t e = entries.order[place(i + j)];
                         *child = children.empty() ? 0 : children[c + j];
                         *record = e + 1;
                         return entries.keys.data() + static_cast<size_t>(e) * key_size;
                       },
                       pages.data() + offset);
      up_children.push_back(offset);
      i += take;
      c += take + 1;
      left -= take;
      if (left == 0) break;
      up.push_back(place(i));
      ++i;
      --left;
    }
    if (up_children.size() == 1) break;
    leaves = false;
    level.swap(up);
    children.swap(up_children);
  }
  index->header_.root = up_children.front();
  encode_ntx_header(index->header_, pages.data());
  Status s = index->write_pages(pages);
  if (s.is_ok() && !index->file_->sync()) s = Status::error(kErrorWrite, temp, "flush failed");
  if (s.is_ok() && !rename_durably(fs, temp, path)) s = Status::error(kErrorWrite, path, "cannot replace the file");
  if (!s.is_ok()) {
    index.reset();
    fs.remove(temp);
    return s;
  }
  index->path_ = path;
  index->file_end_ = pages.size();
  index->tree_checked_ = true;  // a tree made here needs no check
  *out = std::move(index);
  return Status::ok();
}

Status NtxIndex::read_raw(uint32_t offset, unsigned char* raw) const {
  if (!ntx_page_in_file(offset, file_end_))
    return corrupt(path_, offset, "page outside the file or off a page boundary");
  if (!file_->read_at(offset, raw, kNtxPageSize)) return Status::error(kErrorRead, path_, "");
  return Status::ok();
}

Status NtxIndex::read_page(uint32_t offset, NtxPage* page) const {
  unsigned char raw[kNtxPageSize];
  Status s = read_raw(offset, raw);
  if (!s.is_ok()) return s;
  return decode_ntx_page(raw, offset, NtxLayout(header_), file_end_, path_, page);
}

Status NtxIndex::checked_tree() const {
  if (!tree_checked_) {
    tree_status_ = check_tree();
    tree_checked_ = true;
  }
  return tree_status_;
}

// One pass over the tree, each page read once for its key count and its
// children only: every child a page of the file, no page reached twice, all
// leaves at one depth, counts within max items; then the free list, whose
// pages must be neither in the tree nor met twice (a split takes them for new
// pages). Walks and seeks go down into whatever page a parent names, so a
// page shared by several parents, at several levels, would make one walk of a
// few hundred pages visit an exponential number of entries.
//
// The tree is gone over a level at a time, each level in file order, and
// pages are read a block at a time: the pages of a built tree lie in file
// order. A block already read gives a single page the next time, so that no
// order of pages makes the pass read much more than the file.
Status NtxIndex::check_tree() const {
  const NtxLayout layout(header_);
  const int highest = static_cast<int>(kNtxPageSize) - layout.item_size;
  // Offsets are 32-bit: pages beyond 4 GB are never named.
  const uint64_t named_end = std::min<uint64_t>(file_end_, 0x100000000ull);
  std::vector<bool> reached(named_end / kNtxPageSize, false);
  std::vector<bool> block_read(named_end / kCheckBlockBytes + 1, false);
  std::vector<unsigned char> block;
  uint64_t block_start = 0;
  auto read = [&](uint32_t page, const unsigned char** raw) {
    if (!ntx_page_in_file(page, file_end_)) return corrupt(path_, page, "page outside the file or off a page boundary");
    if (block.empty() || page < block_start || page >= block_start + block.size()) {
      const uint64_t b = page / kCheckBlockBytes;
      const bool whole = !block_read[b];
      block_read[b] = true;
      block_start = whole ? b * kCheckBlockBytes : page;
      block.resize(whole ? static_cast<size_t>(std::min(kCheckBlockBytes, file_end_ - block_start)) : kNtxPageSize);
      if (!file_->read_at(block_start, block.data(), block.size())) {
        block.clear();
        return Status::error(kErrorRead, path_, "");
      }
    }
    *raw = block.data() + (page - block_start);
    return Status::ok();
  };

  if (!ntx_page_in_file(header_.root, file_end_))
    return corrupt(path_, header_.root, "page outside the file or off a page boundary");
  reached[header_.root / kNtxPageSize] = true;
  std::vector<uint32_t> level{header_.root}, below;
  for (size_t depth = 1; !level.empty(); ++depth) {
    std::sort(level.begin(), level.end());
    below.clear();
    size_t leaves = 0;
    for (uint32_t page : level) {
      const unsigned char* raw = nullptr;
      Status s = read(page, &raw);
      if (!s.is_ok()) return s;
      const int count = get_u16(raw);
      if (count > layout.max_items) return corrupt(path_, page, std::to_string(count) + " keys, over max items");
      for (int i = 0; i <= count; ++i) {
        const int slot = get_u16(raw + 2 + 2 * i);
        if (slot < layout.first_slot() || slot > highest) return corrupt(path_, page, "item offset outside the page");
        const uint32_t child = get_u32(raw + slot);
        if (i == 0 && (count == 0 || child == 0)) {
          ++leaves;
          break;
        }
        if (!ntx_page_in_file(child, file_end_)) return corrupt(path_, page, "child page outside the file");
        if (reached[child / kNtxPageSize]) return corrupt(path_, child, "page reached twice in the tree");
        reached[child / kNtxPageSize] = true;
        below.push_back(child);
      }
      if (leaves != 0 && !below.empty()) return corrupt(path_, page, "leaves at different depths");
    }
    if (!below.empty() && depth >= kMaxDepth) return corrupt(path_, below.front(), "tree too deep");
    level.swap(below);
  }

  // A link outside the file ends the walk of the list; allocate_page refuses
  // it if a split ever comes to it.
  for (uint32_t page = header_.free_page; page != 0 && ntx_page_in_file(page, file_end_);) {
    if (reached[page / kNtxPageSize]) return corrupt(path_, page, "free page in the tree or met twice");
    reached[page / kNtxPageSize] = true;
    const unsigned char* raw = nullptr;
    Status s = read(page, &raw);
    if (!s.is_ok()) return s;
    page = free_page_next(NtxPageBytes(raw, kNtxPageSize), layout);
  }
  return Status::ok();
}

Status NtxIndex::check_not_on_path(const NtxCursor& cursor, uint32_t page) const {
  if (cursor.path.size() >= kMaxDepth) return corrupt(path_, page, "tree too deep");
  for (const auto& f : cursor.path)
    if (f.page.offset == page) return corrupt(path_, page, "page points back up the tree");
  return Status::ok();
}

// Goes down from page to its leftmost (or rightmost) entry.
Status NtxIndex::descend(uint32_t page, NtxCursor* cursor, bool rightmost) const {
  for (;;) {
    Status s = check_not_on_path(*cursor, page);
    if (!s.is_ok()) return s;
    NtxCursor::Frame frame;
    s = read_page(page, &frame.page);
    if (!s.is_ok()) return s;
    bool leaf = frame.page.leaf();
    size_t count = frame.page.items.size();
    if (count == 0 && !cursor->path.empty()) return corrupt(path_, page, "empty page below the root");
    frame.pos = !rightmost ? 0 : leaf ? (count == 0 ? 0 : count - 1) : count;
    uint32_t next = leaf ? 0 : frame.page.child(frame.pos);
    cursor->path.push_back(std::move(frame));
    if (leaf) return Status::ok();
    page = next;
  }
}

Status NtxIndex::first(NtxCursor* cursor) const {
  cursor->path.clear();
  cursor->generation = generation_;
  Status s = checked_tree();
  if (!s.is_ok()) return s;
  s = descend(header_.root, cursor, false);
  if (!s.is_ok() || cursor->path.back().page.items.empty()) cursor->path.clear();
  return s;
}

Status NtxIndex::last(NtxCursor* cursor) const {
  cursor->path.clear();
  cursor->generation = generation_;
  Status s = checked_tree();
  if (!s.is_ok()) return s;
  s = descend(header_.root, cursor, true);
  if (!s.is_ok() || cursor->path.back().page.items.empty()) cursor->path.clear();
  return s;
}

Status NtxIndex::next(NtxCursor* cursor) const {
  if (cursor->path.empty()) return Status::ok();
  NtxCursor::Frame& f = cursor->path.back();
  if (!f.page.leaf()) {
    ++f.pos;
    Status s = descend(f.page.child(f.pos), cursor, false);
    if (!s.is_ok()) cursor->path.clear();
    return s;
  }
  if (f.pos + 1 < f.page.items.size()) {
    ++f.pos;
    return Status::ok();
  }
  cursor->path.pop_back();
  while (!cursor->path.empty() && cursor->path.back().pos >= cursor->path.back().page.items.size())
    cursor->path.pop_back();
  return Status::ok();
}

Status NtxIndex::prev(NtxCursor* cursor) const {
  if (cursor->path.empty()) return Status::ok();
  NtxCursor::Frame& f = cursor->path.back();
  if (!f.page.leaf()) {
    Status s = descend(f.page.child(f.pos), cursor, true);
    if (!s.is_ok()) cursor->path.clear();
    return s;
  }
  if (f.pos > 0) {
    --f.pos;
    return Status::ok();
  }
  cursor->path.pop_back();
  while (!cursor->path.empty()) {
    NtxCursor::Frame& t = cursor->path.back();
    if (t.pos > 0) {
      --t.pos;
      return Status::ok();
    }
    cursor->path.pop_back();
  }
  return Status::ok();
}

Status NtxIndex::seek(std::string_view key, NtxCursor* cursor) const {
  cursor->path.clear();
  cursor->generation = generation_;
  Status checked = checked_tree();
  if (!checked.is_ok()) return checked;
  const size_t n = std::min(key.size(), static_cast<size_t>(header_.key_size));
  uint32_t page = header_.root;
  for (;;) {
    Status s = check_not_on_path(*cursor, page);
    if (s.is_ok()) {
      NtxCursor::Frame frame;
      s = read_page(page, &frame.page);
      if (s.is_ok()) {
        const auto& items = frame.page.items;
        auto it = std::partition_point(items.begin(), items.end(),
                                       [&](const NtxItem& item) { return compare_keys(item.key, key, n) < 0; });
        frame.pos = static_cast<size_t>(it - items.begin());
        bool leaf = frame.page.leaf();
        page = leaf ? 0 : frame.page.child(frame.pos);
        if (!leaf && items.empty()) s = corrupt(path_, frame.page.offset, "branch page without keys");
        cursor->path.push_back(std::move(frame));
        if (s.is_ok() && leaf) break;
      }
    }
    if (!s.is_ok()) {
      cursor->path.clear();
      return s;
    }
  }
  // Past the end of the leaf: the next entry is the first ancestor's own.
  while (!cursor->path.empty() && cursor->path.back().pos >= cursor->path.back().page.items.size())
    cursor->path.pop_back();
  return Status::ok();
}

Status NtxIndex::find(std::string_view key, uint32_t record, NtxCursor* cursor, bool* found) const {
  *found = false;
  const size_t n = static_cast<size_t>(header_.key_size);
  if (key.size() < n) return Status::ok();
  Status s = seek(key, cursor);
  while (s.is_ok() && cursor->on_entry() && compare_keys(cursor->key(), key, n) == 0) {
    if (cursor->record() == record) {
      *found = true;
      return s;
    }
    s = next(cursor);
  }
  return s;
}

Status NtxIndex::need_writable() const {
  if (!writable_) return Status::error(kErrorWrite, path_, "file opened for reading only");
  return Status::ok();
}

Status NtxIndex::insert(std::string_view key_in, uint32_t record) {
  Status s = need_writable();
  if (s.is_ok()) s = checked_tree();
  if (!s.is_ok()) return s;
  std::string key(key_in.substr(0, header_.key_size));
  key.resize(header_.key_size, ' ');
  const size_t max = header_.max_items;

  // Down to the leaf, on the right of every equal key.
  NtxCursor c;
  c.path.reserve(kMaxDepth + 1);
  uint32_t page = header_.root;
  for (;;) {
    s = check_not_on_path(c, page);
    if (!s.is_ok()) return s;
    NtxCursor::Frame frame;
    s = read_page(page, &frame.page);
    if (!s.is_ok()) return s;
    const auto& items = frame.page.items;
    auto it = std::partition_point(items.begin(), items.end(),
                                   [&](const NtxItem& item) { return compare_keys(item.key, key, key.size()) <= 0; });
    frame.pos = static_cast<size_t>(it - items.begin());
    bool leaf = frame.page.leaf();
    page = leaf ? 0 : frame.page.child(frame.pos);
    c.path.push_back(std::move(frame));
    if (leaf) break;
  }

  Changes changes;
  NtxCursor::Frame& bottom = c.path.back();
  bottom.page.items.insert(bottom.page.items.begin() + static_cast<std::ptrdiff_t>(bottom.pos),
                           NtxItem{0, record, key});
  for (size_t level = c.path.size(); level-- > 0;) {
    NtxPage& p = c.path[level].page;
    changes.mark(p);
    if (p.items.size() <= max) break;
    // Split: the middle item goes up, the upper half to a new page.
    uint32_t right_offset = 0;
    s = allocate_page(&changes, &right_offset);
    if (!s.is_ok()) return s;
    const size_t mid = p.items.size() / 2;
    NtxPage& right = changes.made.emplace_back();
    right.offset = right_offset;
    right.items.assign(p.items.begin() + static_cast<std::ptrdiff_t>(mid) + 1, p.items.end());
    right.right = p.right;
    NtxItem up = p.items[mid];
    p.right = up.child;
    p.items.resize(mid);
    up.child = p.offset;
    changes.mark(right);
    if (level == 0) {
      uint32_t root_offset = 0;
      s = allocate_page(&changes, &root_offset);
      if (!s.is_ok()) return s;
      NtxPage& root = changes.made.emplace_back();
      root.offset = root_offset;
      root.items.push_back(up);
      root.right = right.offset;
      changes.mark(root);
      header_.root = root_offset;
      changes.header = true;
    } else {
      NtxPage& parent = c.path[level - 1].page;
      size_t k = c.path[level - 1].pos;
      parent.items.insert(parent.items.begin() + static_cast<std::ptrdiff_t>(k), up);
      parent.set_child(k + 1, right.offset);
    }
  }
  return commit(&changes);
}

Status NtxIndex::remove(std::string_view key, uint32_t record, bool* found) {
  Status s = need_writable();
  if (!s.is_ok()) return s;
  NtxCursor c;
  s = find(key, record, &c, found);
  if (!s.is_ok() || !*found) return s;
  c.path.reserve(kMaxDepth + 1);  // frames are referred to below; no moves

  Changes changes;
  const size_t entry_level = c.path.size() - 1;
  NtxPage& holder = c.path[entry_level].page;
  const size_t pos = c.path[entry_level].pos;
  if (holder.leaf()) {
    holder.items.erase(holder.items.begin() + static_cast<std::ptrdiff_t>(pos));
    changes.mark(holder);
  } else {
    // An entry of a branch page gives way to the entry just before it, the
    // last of the leaf at the right edge of its left subtree.
    s = descend(holder.child(pos), &c, true);
    if (!s.is_ok()) return s;
    NtxPage& leaf = c.path.back().page;
    NtxPage& owner = c.path[entry_level].page;
    owner.items[pos].record = leaf.items.back().record;
    owner.items[pos].key = leaf.items.back().key;
    leaf.items.pop_back();
    changes.mark(owner);
    changes.mark(leaf);
  }
  s = rebalance(&c, &changes);
  if (!s.is_ok()) return s;
  return commit(&changes);
}

// Refills the pages of the path, from the bottom up, that hold fewer than
// half a page: borrowing one item through the parent from a sibling that
// has more, else merging with a sibling and freeing one page.
Status NtxIndex::rebalance(NtxCursor* c, Changes* changes) {
  const size_t min = header_.max_items / 2;
  for (size_t level = c->path.size() - 1; level > 0; --level) {
    NtxPage& n = c->path[level].page;
    if (n.items.size() >= min) break;
    NtxPage& parent = c->path[level - 1].page;
    const size_t k = c->path[level - 1].pos;
    NtxPage* left = nullptr;
    NtxPage* right = nullptr;
    if (k > 0) {
      left = &changes->made.emplace_back();
      Status s = read_page(parent.child(k - 1), left);
      if (!s.is_ok()) return s;
      if (left->leaf() != n.leaf()) return corrupt(path_, left->offset, "leaves at different depths");
    }
    if (left != nullptr && left->items.size() > min) {
      NtxItem& sep = parent.items[k - 1];
      n.items.insert(n.items.begin(), NtxItem{left->right, sep.record, sep.key});
      left->right = left->items.back().child;
      sep.record = left->items.back().record;
      sep.key = left->items.back().key;
      left->items.pop_back();
      changes->mark(n);
      changes->mark(*left);
      changes->mark(parent);
      return Status::ok();
    }
    if (k < parent.items.size()) {
      right = &changes->made.emplace_back();
      Status s = read_page(parent.child(k + 1), right);
      if (!s.is_ok()) return s;
      if (right->leaf() != n.leaf()) return corrupt(path_, right->offset, "leaves at different depths");
    }
    if (right != nullptr && right->items.size() > min) {
      NtxItem& sep = parent.items[k];
      n.items.push_back(NtxItem{n.right, sep.record, sep.key});
      n.right = right->items.front().child;
      sep.record = right->items.front().record;
      sep.key = right->items.front().key;
      right->items.erase(right->items.begin());
      changes->mark(n);
      changes->mark(*right);
      changes->mark(parent);
      return Status::ok();
    }
    if (left != nullptr) {
      const NtxItem& sep = parent.items[k - 1];
      left->items.push_back(NtxItem{left->right, sep.record, sep.key});
      left->items.insert(left->items.end(), n.items.begin(), n.items.end());
      left->right = n.right;
      parent.items.erase(parent.items.begin() + static_cast<std::ptrdiff_t>(k - 1));
      parent.set_child(k - 1, left->offset);
      changes->mark(*left);
      free_page(changes, n.offset);
    } else if (right != nullptr) {
      const NtxItem& sep = parent.items[k];
      n.items.push_back(NtxItem{n.right, sep.record, sep.key});
      n.items.insert(n.items.end(), right->items.begin(), right->items.end());
      n.right = right->right;
      parent.items.erase(parent.items.begin() + static_cast<std::ptrdiff_t>(k));
      parent.set_child(k, n.offset);
      changes->mark(n);
      free_page(changes, right->offset);
    } else {
      return corrupt(path_, parent.offset, "branch page without keys");
    }
    changes->mark(parent);
  }
  // A root branch left without keys hands the root to its only child.
  NtxPage& root = c->path.front().page;
  if (!root.leaf() && root.items.empty()) {
    header_.root = root.right;
    free_page(changes, root.offset);
  }
  return Status::ok();
}

Status NtxIndex::allocate_page(Changes* changes, uint32_t* offset) {
  if (header_.free_page != 0) {
    unsigned char raw[kNtxPageSize];
    uint32_t page = header_.free_page;
    Status s = read_raw(page, raw);
    if (!s.is_ok()) return s;
    uint32_t next = free_page_next(raw, NtxLayout(header_));
    if ((next != 0 && !ntx_page_in_file(next, file_end_)) || next == page || changes->dirty.count(page) != 0)
      return corrupt(path_, page, "free page list unsound");
    header_.free_page = next;
    changes->header = true;
    ++pages_reused_;
    *offset = page;
    return Status::ok();
  }
  if (file_end_ + kNtxPageSize > 0xFFFFFFFFull) return Status::error(kErrorWrite, path_, "index file full");
  *offset = static_cast<uint32_t>(file_end_);
  file_end_ += kNtxPageSize;
  return Status::ok();
}

void NtxIndex::free_page(Changes* changes, uint32_t offset) {
  changes->freed.emplace_back(offset, header_.free_page);
  changes->dirty.erase(offset);
  header_.free_page = offset;
  changes->header = true;
}

Status NtxIndex::write_page(uint32_t offset, const unsigned char* raw) {
  ++page_writes_;
  if (!file_->write_at(offset, raw, kNtxPageSize)) return Status::error(kErrorWrite, path_, "");
  return Status::ok();
}

Status NtxIndex::write_pages(const std::vector<unsigned char>& pages) {
  page_writes_ += static_cast<int>(pages.size() / kNtxPageSize);
  if (!file_->write_at(0, pages.data(), pages.size())) return Status::error(kErrorWrite, path_, "");
  return Status::ok();
}

Status NtxIndex::commit(Changes* changes) {
  ++generation_;
  const NtxLayout layout(header_);
  unsigned char raw[kNtxPageSize];
  Status s;
  for (const auto& [offset, page] : changes->dirty) {
    encode_ntx_page(*page, layout, raw);
    s = write_page(offset, raw);
    if (!s.is_ok()) break;
  }
  for (const auto& [offset, next] : changes->freed) {
    if (!s.is_ok()) break;
    encode_free_page(next, layout, raw);
    s = write_page(offset, raw);
  }
  if (s.is_ok() && changes->header) {
    ++header_.version;
    encode_ntx_header(header_, raw);
    s = write_page(0, raw);
  }
  // A change cut short may leave any mix of old and new pages: the tree is
  // gone over again before its next use.
  if (!s.is_ok()) tree_checked_ = false;
  return s;
}

}  // namespace xbase
