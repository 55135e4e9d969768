// Index key expressions in dBASE syntax: field names, UPPER(text),
// STR(number[, width[, decimals]]) and text + text. A key whose whole
// expression is one numeric field is a numeric key, stored in the sortable
// text form of numeric_key; every other key is text, blank-padded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/dbf_table.h"
#include "xbase/status.h"

namespace xbase {

class KeyExpression {
 public:
  // Parses text against the table's fields; a failure names the reason.
  static Status parse(std::string_view text, const std::vector<DbfField>& fields, KeyExpression* out);

  const std::string& text() const { return text_; }
  bool numeric() const { return numeric_; }
  int key_size() const { return key_size_; }
  int decimals() const { return decimals_; }
  // The key of a record (deletion byte first), exactly key_size() bytes.
  std::string evaluate(std::string_view record) const;
  // The same key written to out[0 .. key_size() - 1].
  void evaluate_to(std::string_view record, char* out) const;

 private:
  enum class Kind { kField, kUpper, kStr, kConcat };
  struct Node {
    Kind kind;
    bool numeric;      // the node's value is a number
    int width;         // characters of a text value, or of the numeric field
    int decimals;
    int field_offset;  // kField: where the field starts in the record
    int left = -1, right = -1;
  };
  class Parser;

  void write_text(int node, std::string_view record, char* out) const;
  double number_value(int node, std::string_view record) const;

  std::string text_;
  std::vector<Node> nodes_;
  int root_ = -1;
  bool numeric_ = false;
  int key_size_ = 0;
  int decimals_ = 0;
};

}  // namespace xbase
