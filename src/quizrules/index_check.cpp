/*
 * Compares one index file with its table and appends a text for each disagreement to the caller's
 * list. The table is opened first because opening the index needs its fields. The key expressions
 * are compared next, and entries are checked against records only when they agree.
 */
#include "quizrules/index_check.h"

#include <memory>

#include "xbase/dbf_table.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"

namespace quizrules {
namespace {

std::string status_text(const xbase::Status& s) {
  std::string text = xbase::kit_error_text(s.number());
  for (const std::string& d : s.details()) text += ": " + d;
  return text;
}

std::string without_blanks_upper(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

}  // namespace

void check_index_file(xbase::FileSystem& fs, const std::string& table_path, const std::string& index_path,
                      const std::string& key_expression, std::vector<std::string>* problems) {
  std::unique_ptr<xbase::DbfTable> table;
  xbase::Status s = xbase::DbfTable::open(fs, table_path, false, &table);
  if (!s.is_ok()) return;  // the table's own problem, told elsewhere
  std::unique_ptr<xbase::NtxIndex> index;
  s = xbase::NtxIndex::open(fs, index_path, false, table->fields(), &index);
  if (!s.is_ok()) {
    problems->push_back("cannot be read as an index: " + status_text(s));
    return;
  }
  // Blanks and letter case do not count, so "upper( title )" agrees with "UPPER(TITLE)". With any
  // other expression the check ends here, and this one text stands for the whole index.
  if (without_blanks_upper(index->expression().text()) != without_blanks_upper(key_expression)) {
    problems->push_back("its key expression is \"" + index->expression().text() + "\"; the game uses \"" +
                        key_expression + "\"");
    return;
  }
  // The same check as gwdb's: entries against records, and the tree itself.
  for (const std::string& fault : xbase::check_index(*table, *index).faults) problems->push_back(fault);
}

}  // namespace quizrules
