// Key expressions as an index header or a caller may give them, against the
// field lists of the game's tables and one of every field kind. A parsed
// expression gives keys of exactly its key size for any record bytes, the
// same key twice, and, for a numeric key, byte order that is number order.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "xbase/key_expression.h"
#include "xbase/number_text.h"

namespace fuzz {

namespace {

constexpr size_t kMaxExpression = 256;  // what an index header holds

struct FieldKind {
  const char* name;
  char type;
  int width;
  int decimals;
};

std::vector<xbase::DbfField> field_list(std::initializer_list<FieldKind> kinds) {
  std::vector<xbase::DbfField> fields;
  int offset = 1;
  for (const FieldKind& k : kinds) {
    fields.push_back(xbase::DbfField{k.name, k.type, k.width, k.decimals, offset});
    offset += k.width;
  }
  return fields;
}

const std::vector<std::vector<xbase::DbfField>>& field_lists() {
  static const std::vector<std::vector<xbase::DbfField>> lists = {
      field_list({{"TITLE", 'C', 30, 0}, {"FILENAME", 'C', 8, 0}, {"NEXT_ITEM", 'N', 5, 0}, {"HIGHSCORE", 'N', 5, 0}}),
      field_list({{"ID", 'N', 5, 0}, {"NAME1", 'C', 15, 0}, {"NAME2", 'C', 15, 0}, {"SEQUENCE", 'N', 3, 0}}),
      field_list({{"ID", 'N', 5, 0}, {"CLUE", 'C', 70, 0}}),
      field_list({{"PLAYER", 'N', 1, 0}, {"RECORD", 'N', 4, 0}}),
      field_list({{"LABEL", 'C', 10, 0}, {"AMOUNT", 'N', 7, 2}}),
      field_list({{"WHEN", 'D', 8, 0},
                  {"FLAG", 'L', 1, 0},
                  {"NOTE", 'M', 10, 0},
                  {"WIDE", 'C', 255, 0},
                  {"BIG", 'N', 20, 4},
                  {"TINY", 'N', 1, 0},
                  {"RATE", 'F', 9, 3}}),
  };
  return lists;
}

int record_length(const std::vector<xbase::DbfField>& fields) {
  return fields.back().offset + fields.back().width;
}

}  // namespace

int key_expression(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto& lists = field_lists();
  const std::vector<xbase::DbfField>& fields = lists[data[0] % lists.size()];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t end = rest.find('\n');
  const std::string_view text = rest.substr(0, std::min(end, kMaxExpression));
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

  xbase::KeyExpression expression;
  if (!xbase::KeyExpression::parse(text, fields, &expression).is_ok()) return 1;
  FUZZ_CHECK(expression.key_size() >= 1 && expression.key_size() <= 256);

  // Two records from the rest of the input, blank-padded; and records cut
  // short, which evaluate must also take.
  const auto length = static_cast<size_t>(record_length(fields));
  std::string a(rest.substr(0, std::min(rest.size(), length)));
  std::string b(rest.size() > length ? rest.substr(length, std::min(rest.size() - length, length)) : "");
  a.resize(length, ' ');
  b.resize(length, ' ');
  const std::string ka = expression.evaluate(a);
  const std::string kb = expression.evaluate(b);
  const auto key_size = static_cast<size_t>(expression.key_size());
  FUZZ_CHECK(ka.size() == key_size);
  FUZZ_CHECK(kb.size() == key_size);
  FUZZ_CHECK(expression.evaluate(a) == ka);
  FUZZ_CHECK(expression.evaluate(std::string_view(a).substr(0, length / 2)).size() == key_size);
  FUZZ_CHECK(expression.evaluate(std::string_view()).size() == key_size);

  if (expression.numeric() && ka.find('*') == std::string::npos && kb.find('*') == std::string::npos) {
    const double va = xbase::numeric_key_value(ka);
    const double vb = xbase::numeric_key_value(kb);
    const int order = std::memcmp(ka.data(), kb.data(), key_size);
    if (va < vb) FUZZ_CHECK(order < 0);
    if (va > vb) FUZZ_CHECK(order > 0);
    if (va == vb) FUZZ_CHECK(order == 0);
  }
  return 0;
}

}  // namespace fuzz
