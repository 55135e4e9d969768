// Reads a fixture's NAME.order.txt: the index entries in the order the
// other engine walks them, and the index facts of its comment lines.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace xbase_test {

struct OrderEntry {
  uint32_t record = 0;
  bool deleted = false;
  std::string key;
  std::string value;  // of a numeric key, as the other engine reads it back
};

// The numbers are what the comment lines state; nothing here checks them against entries, and a
// field whose comment line is absent keeps its default.
struct OrderListing {
  std::string index_file;
  std::string expression;
  int key_size = 0;
  int keys = 0;
  int depth = 0;
  int pages = 0;
  int max_items = 0;
  std::vector<OrderEntry> entries;
};

// Turns \xHH back into the byte with that hex value and copies other characters unchanged. The
// length test makes sure both digits are there, so a text cut short, such as \x4, comes out as it
// stands.
inline std::string unescape_key(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out.push_back(static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Comment lines are told apart by position alone: the first names the index file, the second gives
// expression and key size, the third the counts. Later ones are skipped.
inline OrderListing read_order_listing(const std::string& name) {
  OrderListing out;
  std::istringstream in(read_file(fixture_path(name)));
  std::string line;
  int comment = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      ++comment;
      if (comment == 1) out.index_file = line.substr(2, line.find(':') - 2);
      if (comment == 2) {
        size_t a = line.find("expression ") + 11;
        out.expression = line.substr(a, line.find(", key type") - a);
        out.key_size = std::atoi(line.c_str() + line.find("key size ") + 9);
      }
      if (comment == 3) {
        out.keys = std::atoi(line.c_str() + 2);
        out.depth = std::atoi(line.c_str() + line.find("depth ") + 6);
        // Looking for the comma from the word depth onwards keeps an earlier comma in the line
        // from being taken.
        out.pages = std::atoi(line.c_str() + line.find(", ", line.find("depth")) + 2);
        out.max_items = std::atoi(line.c_str() + line.find("max items ") + 10);
      }
      continue;
    }
    OrderEntry e;
    size_t tab1 = line.find('\t');
    size_t tab2 = line.find('\t', tab1 + 1);
    e.record = static_cast<uint32_t>(std::atol(line.substr(0, tab1).c_str()));
    e.deleted = line[tab1 + 1] == '*';
    size_t open = line.find('[', tab2);
    // The search from the right lets a key contain a closing bracket itself.
    size_t close = line.rfind(']');
    e.key = unescape_key(line.substr(open + 1, close - open - 1));
    if (close + 2 < line.size()) e.value = line.substr(close + 2);
    out.entries.push_back(e);
  }
  return out;
}

}  // namespace xbase_test
