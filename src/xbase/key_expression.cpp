/*
 * Turns the text of a key expression into a tree of nodes, then computes keys from the raw bytes
 * of records. Names, types and widths are checked once, against the table's fields, while parsing,
 * so evaluation has no errors to report and the key size is known beforehand. Nodes refer to each
 * other by their position in one vector, children before parents, and evaluation walks down from
 * the root.
 */
#include "xbase/key_expression.h"

#include <algorithm>
#include <cctype>

#include "xbase/number_text.h"

namespace xbase {

namespace {

constexpr int kMaxKeySize = 256;
constexpr int kDefaultStrWidth = 10;
constexpr int kMaxStrWidth = 255;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Recursive descent over: expr = term { "+" term };
// term = name | name "(" args ")" | "(" expr ")".
class KeyExpression::Parser {
 public:
  Parser(std::string_view text, const std::vector<DbfField>& fields, std::vector<Node>* nodes)
      : text_(text), fields_(fields), nodes_(*nodes) {}

  // The root node, or -1 with why() set.
  int parse() {
    int root = expression();
    // The comma skips trailing blanks first, so that only real text left over is an error.
    if (root >= 0 && (skip_blanks(), at_ < text_.size())) return fail("unexpected text after the expression");
    return root;
  }
  const std::string& why() const { return why_; }

 private:
  int fail(std::string why) {
    // The first reason stays, being the one nearest to the trouble.
    if (why_.empty()) why_ = std::move(why);
    return -1;
  }
  void skip_blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool take(char c) {
    skip_blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::string name() {
    skip_blanks();
    size_t start = at_;
    while (at_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
      ++at_;
    // Empty when no letter, digit or underscore stands here. Field names are compared with this
    // upper-case form exactly.
    return upper(text_.substr(start, at_ - start));
  }
  bool number(int* value) {
    skip_blanks();
    size_t start = at_;
    long v = 0;
    // Stops at six significant digits, so v cannot overflow. Of 1234567 the 7 stays unread, and
    // the caller then fails for want of a comma or bracket.
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])) && v < 100000)
      v = v * 10 + (text_[at_++] - '0');
    if (at_ == start) return false;
    *value = static_cast<int>(v);
    return true;
  }
  int add(Node n) {
    // The position is handed out, not a pointer, since push_back may move the nodes.
    nodes_.push_back(n);
    return static_cast<int>(nodes_.size()) - 1;
  }

  int expression() {
    int left = term();
    while (left >= 0 && take('+')) {
      int right = term();
      if (right < 0) return -1;
      if (nodes_[left].numeric || nodes_[right].numeric) return fail("+ joins texts only");
      // Joins from the left: A+B+C becomes (A+B)+C, and the widths add up.
      left = add(Node{Kind::kConcat, false, nodes_[left].width + nodes_[right].width, 0, 0, left, right});
    }
    return left;
  }

  int term() {
    if (take('(')) {
      int inner = expression();
      if (inner < 0) return -1;
      if (!take(')')) return fail("missing )");
      return inner;
    }
    std::string word = name();
    // name() has skipped the blanks, so at_ is either at the offending character or at the end.
    if (word.empty()) return fail(at_ < text_.size() ? "unexpected character" : "expression ends too soon");
    if (take('(')) return function(word);
    for (const DbfField& f : fields_) {
      if (f.name != word) continue;
      switch (f.type) {
        case 'N':
        // Numeric nodes are made only here; a number takes part in a joined key through STR.
        case 'F': return add(Node{Kind::kField, true, f.width, f.decimals, f.offset});
        case 'C':
        case 'D':
        case 'L': return add(Node{Kind::kField, false, f.width, 0, f.offset});
        default: return fail("field " + word + " cannot be a key");
      }
    }
    return fail("no field " + word);
  }

  // Called with the opening bracket already taken; each branch takes the closing one itself.
  int function(const std::string& word) {
    if (word == "UPPER") {
      int arg = expression();
      if (arg < 0) return -1;
      if (!take(')')) return fail("missing )");
      if (nodes_[arg].numeric) return fail("UPPER needs a text");
      return add(Node{Kind::kUpper, false, nodes_[arg].width, 0, 0, arg});
    }
    if (word == "STR") {
      int arg = expression();
      if (arg < 0) return -1;
      if (!nodes_[arg].numeric) return fail("STR needs a number");
      // STR(N) gives 10 characters without decimals, STR(N,8,2) gives 8 with two. Decimals can be
      // given only after a width.
      int width = kDefaultStrWidth, decimals = 0;
      if (take(',') && !number(&width)) return fail("STR width must be a number");
      if (take(',') && !number(&decimals)) return fail("STR decimals must be a number");
      if (!take(')')) return fail("missing )");
      if (width < 1 || width > kMaxStrWidth || decimals < 0 || decimals >= width)
        return fail("STR width or decimals out of range");
      return add(Node{Kind::kStr, false, width, decimals, 0, arg});
    }
    return fail("function " + word + " not known");
  }

  std::string_view text_;
  const std::vector<DbfField>& fields_;
  std::vector<Node>& nodes_;
  size_t at_ = 0;
  std::string why_;
};

Status KeyExpression::parse(std::string_view text, const std::vector<DbfField>& fields, KeyExpression* out) {
  // Built apart and moved out at the end, so *out is untouched when parsing fails.
  KeyExpression e;
  e.text_ = std::string(text);
  Parser parser(text, fields, &e.nodes_);
  e.root_ = parser.parse();
  if (e.root_ < 0) return Status::error(kErrorBadExpression, {e.text_, parser.why()});
  const Node& root = e.nodes_[static_cast<size_t>(e.root_)];
  e.numeric_ = root.numeric;
  e.key_size_ = root.width;
  e.decimals_ = root.numeric ? root.decimals : 0;
  // Checked on the root alone, whose width is already the sum of all joined parts.
  if (e.key_size_ < 1 || e.key_size_ > kMaxKeySize)
    return Status::error(kErrorBadExpression, {e.text_, "key size " + std::to_string(e.key_size_)});
  *out = std::move(e);
  return Status::ok();
}

// The node must be a field, and a numeric one always is, since UPPER, STR and + all give texts.
// That is why the offset can be read without walking further down.
double KeyExpression::number_value(int node, std::string_view record) const {
  const Node& n = nodes_[static_cast<size_t>(node)];
  auto start = static_cast<size_t>(n.field_offset);
  if (start >= record.size()) return 0;
  return parse_number(record.substr(start, static_cast<size_t>(n.width)));
}

// Writes at out without a terminator; the caller provides room for the node's width.
void KeyExpression::write_text(int node, std::string_view record, char* out) const {
  const Node& n = nodes_[static_cast<size_t>(node)];
  const auto width = static_cast<size_t>(n.width);
  switch (n.kind) {
    case Kind::kField: {
      const auto start = static_cast<size_t>(n.field_offset);
      const std::string_view field = start < record.size() ? record.substr(start, width) : std::string_view();
      std::copy(field.begin(), field.end(), out);
      // A record too short for the field leaves the rest blank, so the key keeps its fixed width.
      std::fill(out + field.size(), out + width, ' ');
      return;
    }
    case Kind::kUpper:
      write_text(n.left, record, out);
      // Only a to z change, whatever the locale; other bytes stay as they are.
      for (char* c = out; c != out + width; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
      return;
    case Kind::kStr: {
      const std::string text = format_number(number_value(n.left, record), n.width, n.decimals);
      std::copy(text.begin(), text.end(), out);
      return;
    }
    case Kind::kConcat:
      write_text(n.left, record, out);
      // The right part starts where the left one's width ends: with widths 8 and 3 it goes to out
      // + 8.
      write_text(n.right, record, out + nodes_[static_cast<size_t>(n.left)].width);
      return;
  }
}

void KeyExpression::evaluate_to(std::string_view record, char* out) const {
  // A bare numeric field does not pass through write_text: its key is made from the field's text
  // by numeric_key_of_text.
  if (!numeric_) return write_text(root_, record, out);
  const Node& n = nodes_[static_cast<size_t>(root_)];
  const auto start = static_cast<size_t>(n.field_offset);
  const std::string_view field =
      start < record.size() ? record.substr(start, static_cast<size_t>(n.width)) : std::string_view();
  numeric_key_of_text(field, key_size_, decimals_, out);
}

std::string KeyExpression::evaluate(std::string_view record) const {
  // Sized before the call, because evaluate_to writes into the buffer and cannot lengthen it.
  std::string key(static_cast<size_t>(key_size_), ' ');
  evaluate_to(record, key.data());
  return key;
}

}  // namespace xbase
