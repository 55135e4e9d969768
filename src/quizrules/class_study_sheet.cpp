/*
 * Gathers a quiz's chosen items from its two tables and lays them out as printer text.
 * read_sheet_items loads the clue table into a map by ID text, then takes the requested records of
 * the data table and attaches the clues found under each ID. The SheetItem list it fills is what
 * format_study_sheet takes, where a line counter reset by heading decides the page ends. What the
 * table kit reports is collected as text and becomes part of the caller's error.
 */
#include "quizrules/class_study_sheet.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "quizrules/data_directory.h"
#include "quizrules/tool_reporter.h"
#include "xbase/folder_lock.h"
#include "xbase/table_kit.h"

namespace quizrules {

namespace {

constexpr size_t kTitleWidth = 76;
constexpr int kPageLines = 55;

void heading(std::string& out, const std::string& title, const std::string& name, int* lines) {
  std::string line = "Gridwit Study Sheet - " + xbase::strip_trailing_blanks(title);
  line.resize(kTitleWidth, ' ');
  // The name is set flush right over the padded title, so "Class" covers the last 5 of the 76
  // columns. A wider name is left out, as the subtraction would wrap below zero.
  if (!name.empty() && name.size() <= kTitleWidth) line.replace(kTitleWidth - name.size(), name.size(), name);
  // Five line feeds go out here, the count that each page starts with.
  out += "\n\n    " + line + "\n    " + std::string(kTitleWidth, '-') + "\n\n";
  *lines = 5;
}

}  // namespace

std::string format_study_sheet(const std::string& title, const std::string& name, const std::vector<SheetItem>& items) {
  std::string out;
  int lines = 0;
  heading(out, title, name, &lines);
  int number = 0;
  for (const SheetItem& item : items) {
    ++number;
    bool first = true;
    for (const std::string& clue : item.clues) {
      if (first) {
        char numbered[16];
        std::snprintf(numbered, sizeof numbered, " %4d.) ", number);
        out += numbered + clue + "\n";
      } else {
        out += "        " + clue + "\n";
      }
      first = false;
      // Counted after each clue line only, so an answer line never starts a page on its own
      // account. An item of 51 clues on a fresh page reaches 5 + 51 = 56, and its answer line then
      // stands under the next heading.
      if (++lines > kPageLines) {
        out += '\f';
        heading(out, title, name, &lines);
      }
    }
    out += "        -> " + item.answer_line + "\n\n";
    lines += 2;
  }
  out += '\f';
  return out;
}

bool read_sheet_items(const std::string& folder, xbase::FileSystem& fs, const std::string& file_name,
                      const std::vector<int32_t>& records, std::vector<SheetItem>* items, std::string* error) {
  items->clear();
  const QuizFileNames names(file_name);
  const std::string data = xbase::resolve_file_name(folder + names.data_table, fs);
  const std::string clues = xbase::resolve_file_name(folder + names.clue_table, fs);
  if (data.empty() || clues.empty()) {
    *error = "the quiz " + file_name + " lacks " + (data.empty() ? names.data_table : names.clue_table);
    return false;
  }
  std::ostringstream told;
  ToolReporter reporter(told);
  xbase::KitOptions options;
  options.file_system = &fs;
  options.read_only = true;
  xbase::TableKit kit(reporter, options);
  xbase::FolderLock lock;
  lock.acquire_shared(folder);

  // Every clue record (deleted ones too, as the printed sheet has them) by
  // the ID text at its full width, in record order.
  std::map<std::string, std::vector<std::string>> lines_by_id;
  if (kit.table_open(clues) > 0) {
    const xbase::FieldHandle id = kit.table_field("ID"), clue = kit.table_field("CLUE");
    for (kit.table_top_unfiltered(); !kit.table_eof() && !reporter.failed(); kit.table_skip_unfiltered(1))
      lines_by_id[kit.table_get_text(id)].push_back(kit.table_get_text(clue));
    kit.table_close();
  }
  if (!reporter.failed() && kit.table_open(data) > 0) {
    const xbase::FieldHandle id = kit.table_field("ID"), name1 = kit.table_field("NAME1"),
                             name2 = kit.table_field("NAME2");
    const int32_t count = kit.table_record_count();
    for (int32_t record : records) {
      // Record numbers start at 1: with 20 records, 0 and 21 are both skipped, so `items` can be
      // shorter than `records`.
      if (record < 1 || record > count || reporter.failed()) continue;
      kit.table_go(record);
      SheetItem item;
      item.name1 = xbase::strip_trailing_blanks(kit.table_get_text(name1));
      item.name2 = xbase::strip_trailing_blanks(kit.table_get_text(name2));
      item.answer_line = item.name1 + " " + item.name2;
      // Looked up with the blanks kept, because the map's keys were stored unstripped too. An item
      // without clue records still goes in, with no clues.
      auto it = lines_by_id.find(kit.table_get_text(id));
      if (it != lines_by_id.end()) item.clues = it->second;
      items->push_back(std::move(item));
    }
    kit.table_close();
  }
  // When this returns false, `items` may already hold what was read before the failure.
  if (reporter.failed()) {
    *error = "cannot read the quiz " + file_name + ": " + told.str();
    return false;
  }
  return true;
}

}  // namespace quizrules
