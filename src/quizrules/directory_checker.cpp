/*
 * Reads a quiz folder without changing it and lists what the game would refuse, cut short or show
 * oddly. Checker::run starts with the catalogue; if that can be read, it checks the tables,
 * indexes and intro text of each distinct valid file name listed there. A table's layout must pass
 * check_fields before read_rows fetches its live rows through the kit, and the rows are then
 * compared in memory. Kit errors gather in the reporter and are drained table by table, so that
 * each is charged to the file being read. Findings are kept in the order they are met, and
 * describe turns one into a line of text.
 */
#include "quizrules/directory_checker.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "quizrules/code_pages.h"
#include "quizrules/cp437_text.h"
#include "quizrules/data_directory.h"
#include "quizrules/index_check.h"
#include "quizrules/intro_text.h"
#include "xbase/dbf_table.h"
#include "xbase/table_kit.h"
#include "quizrules/quiz_rules.h"
#include "quizrules/safe_files.h"

namespace quizrules {
namespace {

// Keeps the kit's failures so that they become findings of the file read.
class CollectingReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError& error) override { errors_.push_back(error); }
  // A fatal error is stored like any other and control returns to the kit, so the reading code
  // must look at the reporter itself to know when to stop.
  void report_fatal(const xbase::KitError& error) override { errors_.push_back(error); }
  // Moving the vector out leaves errors_ empty, so an error is handed over once and errors_empty()
  // is true again for the next table.
  std::vector<xbase::KitError> take() { return std::move(errors_); }
  bool errors_empty() const { return errors_.empty(); }

 private:
  std::vector<xbase::KitError> errors_;
};

// Table text is held in code page 437, one byte to a character; messages are UTF-8, so file text
// is converted on its way into one.
std::string quoted(const std::string& cp437) { return "\"" + to_utf8(cp437) + "\""; }

// The length is that of the unconverted text, where bytes and characters are the same number.
// Counted after conversion, an accented letter would count as two.
std::string too_long(const char* field, const std::string& text, int limit) {
  return std::string(field) + " " + quoted(text) + " is longer than " + std::to_string(limit) + " characters (" +
         std::to_string(text.size()) + ")";
}

// Decimal digits of a count: 100 is divided to 10 and then to 1, giving 3. Zero gives 1, and so
// would a negative number, whose sign is not counted.
int digits(int32_t n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// How a table in another encoding becomes one the game reads.
constexpr const char* kConvertAdvice =
    "to convert it, export the quiz from the program that made it as UTF-8 text (CSV) and add it again with "
    "gridwit-quiz add";

// What one field must be for the game to read it. A wrong type or a missing field stops the
// reading of the table; a width outside the limits is reported, but the rows are still read.
struct FieldRule {
  const char* name;
  char type;
  int min_width;  // 0: any
  int max_width;  // 0: any
};

// What a table holds besides its live rows.
struct TableShape {
  // The game's limits on records are checked against this count and not against the live rows, so
  // deleted records help a quiz reach the minimum and also bring it nearer the maximum.
  int32_t record_count = 0;             // the header's count, deleted records included
  std::vector<int32_t> deleted_records;  // in record order
  // Runs parallel to deleted_records: the same position in both is the same record. The key is
  // whichever field the caller names first, so a caller that wants IDs here must put ID first.
  std::vector<int32_t> deleted_keys;     // the first field read of each deleted record
};

// The fields read of one live record, by name.
class RowValues {
 public:
  // Keeps a reference to the list of names, which must outlive this object; read_rows builds one
  // for the length of its own call.
  explicit RowValues(const std::vector<const char*>& names) : names_(names) {}
  // The reference holds until the next set(), which comes with the next record, so a row callback
  // must copy what it wants to keep.
  const std::string& text(const char* name) const { return texts_[at(name)]; }
  int32_t number(const char* name) const { return numbers_[at(name)]; }
  // Both vectors follow the order of names_ and have one entry per name, since at() gives one
  // position that serves text and number alike.
  void set(std::vector<std::string> texts, std::vector<int32_t> numbers) {
    texts_ = std::move(texts);
    numbers_ = std::move(numbers);
  }

 private:
  size_t at(const char* name) const {
    // Compares the characters and not the pointers, as equal names may be stored at different
    // addresses.
    for (size_t i = 0; i < names_.size(); ++i)
      if (std::string_view(names_[i]) == name) return i;
    return names_.size();  // a field the caller did not ask for: a fault of the checker's own
  }
  const std::vector<const char*>& names_;
  std::vector<std::string> texts_;
  std::vector<int32_t> numbers_;
};

// Filled by position in check_catalogue. The two last numbers have the same type, so changing
// their order here without changing it there would compile and swap their values.
struct CatalogueRow {
  // The record number in the table, with deleted records counted, so that a finding points at the
  // place another xBase program shows.
  int32_t record;
  std::string title, file_name;
  int32_t next_item, high_score;
};

struct ItemRow {
  int32_t record;
  int32_t id;
  std::string name1, name2;
};

struct ClueRow {
  int32_t record;
  int32_t id;
  std::string clue;
};

class Checker {
 public:
  Checker(const std::string& dir, xbase::FileSystem& fs)
      : dir_(dir), prefix_(folder_prefix(dir)), fs_(fs), kit_(reporter_, options(fs)) {}

  // Good for one call, as the findings are moved out at the end. A catalogue that cannot be read
  // ends the check, for the quizzes are known only from it.
  std::vector<Finding> run() {
    std::vector<CatalogueRow> quizzes;
    if (check_catalogue(&quizzes)) {
      std::set<std::string> seen;
      // Validity is tested first, so a malformed name never becomes part of a path. Names are
      // compared in upper case: after "abc", a record with "ABC" is passed over here, its
      // duplicate name having been reported by check_catalogue.
      for (const CatalogueRow& row : quizzes)
        if (is_valid_file_name(row.file_name) && seen.insert(upper_file_name(row.file_name)).second) check_quiz(row);
    }
    return std::move(findings_);
  }

 private:
  // Static because it runs in the constructor's initialiser list, before kit_ exists.
  static xbase::KitOptions options(xbase::FileSystem& fs) {
    xbase::KitOptions o;
    o.file_system = &fs;
    // The check must leave the folder as it found it, so the kit may not write.
    o.read_only = true;
    return o;
  }

  // Record 0 means the whole file; describe then leaves the record out.
  void problem(const std::string& file, int32_t record, std::string message) {
    findings_.push_back({Finding::Kind::kProblem, file, record, std::move(message)});
  }
  void warning(const std::string& file, int32_t record, std::string message) {
    findings_.push_back({Finding::Kind::kWarning, file, record, std::move(message)});
  }

  // The kit's failures since the last call, as problems of `file`.
  bool take_kit_errors(const std::string& file) {
    // Call this before turning to another file, or errors still waiting are charged to the wrong
    // one. The result tells whether there were any, which callers take as failure.
    bool any = false;
    for (const xbase::KitError& e : reporter_.take()) {
      std::string message = e.text + " (error " + std::to_string(e.number) + ")";
      // The finding already carries the file's name, so a detail that only repeats it is dropped.
      for (const std::string& d : e.details)
        if (d != file) message += ": " + d;
      problem(file, 0, message);
      any = true;
    }
    return any;
  }

  // The file's real spelling, or a problem (or a warning, for an index the
  // game builds) when it is missing.
  std::string find_file(const std::string& name, bool needed, const char* why) {
    // Comes back empty when the file is missing. The finding is made here, so callers only need to
    // test for empty and skip the work that depends on the file.
    std::string found = xbase::resolve_file_name(prefix_ + name, fs_);
    if (found.empty()) {
      if (needed)
        problem(prefix_ + name, 0, std::string("missing: ") + why);
      else
        warning(prefix_ + name, 0, std::string("missing: ") + why);
    }
    return found;
  }

  // Opens the table directly, not through the kit, to look at its header. The fields found are put
  // in out, also those with a fault, so that callers can compare widths later. Returns false when
  // a field is missing, has the wrong type or has decimals, because read_rows could then not give
  // meaningful values.
  bool check_fields(const std::string& path, const std::vector<FieldRule>& rules,
                    std::map<std::string, xbase::DbfField>* out) {
    std::unique_ptr<xbase::DbfTable> table;
    xbase::Status s = xbase::DbfTable::open(fs_, path, false, &table);
    if (!s.is_ok()) {
      std::string message = std::string(xbase::kit_error_text(s.number())) + " (error " + std::to_string(s.number()) + ")";
      for (const std::string& d : s.details())
        if (d != path) message += ": " + d;
      problem(path, 0, message);
      return false;
    }
    const int code_page = code_page_of_language_byte(table->language());
    // Only a mark for another code page is worth a warning: 437 is what the game shows, and 0
    // gives no other page to name.
    if (code_page != 0 && code_page != 437) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", table->language());
      warning(path, 0,
              "marked as code page " + std::to_string(code_page) + " (language byte " + byte +
                  "); the game shows its text as code page 437: " + kConvertAdvice);
    }
    bool ok = true;
    for (const FieldRule& rule : rules) {
      int index = table->field_index(rule.name);
      if (index < 0) {
        problem(path, 0, std::string("has no field ") + rule.name);
        // The loop goes on after a fault, so one run reports what is wrong with all the fields and
        // not just the first.
        ok = false;
        continue;
      }
      const xbase::DbfField& f = table->fields()[static_cast<size_t>(index)];
      (*out)[rule.name] = f;
      const std::string kind = rule.type == 'C' ? "character" : "numeric without decimals";
      // The tests form one chain, so a field gets one finding at most and the type comes first:
      // the width of a field of the wrong type says nothing. The two width branches leave ok as it
      // is, since such a field can still be read.
      if (f.type != rule.type) {
        problem(path, 0, std::string(rule.name) + " must be " + kind + " (type " + rule.type + "), not type " + f.type);
        ok = false;
      } else if (rule.type == 'N' && f.decimals != 0) {
        problem(path, 0, std::string(rule.name) + " must be " + kind);
        ok = false;
      } else if (rule.max_width > 0 && f.width > rule.max_width) {
        problem(path, 0,
                std::string(rule.name) + " is " + std::to_string(f.width) + " wide; the game takes " +
                    std::to_string(rule.max_width) + " characters at most");
      } else if (rule.min_width > 0 && f.width < rule.min_width) {
        problem(path, 0,
                std::string(rule.name) + " is " + std::to_string(f.width) + " wide; the game needs at least " +
                    std::to_string(rule.min_width));
      }
    }
    return ok;
  }

  // Reads the named fields of every live record (numbers as text too: the
  // kit reads them as the game does, through table_get_number) and hands
  // each to `row`.
  bool read_rows(const std::string& path, const std::vector<const char*>& names, TableShape* shape,
                 const std::function<void(int32_t record, const RowValues& values)>& row) {
    // Expects the fields to have passed check_fields. Rows reach the callback in record order,
    // which lets callers treat the first row seen with a key as the earliest in the file.
    kit_.table_open(path);
    if (take_kit_errors(path)) return false;
    std::vector<xbase::FieldHandle> fields;
    for (const char* n : names) fields.push_back(kit_.table_field(n));
    shape->record_count = kit_.table_record_count();
    const std::vector<xbase::DbfField>& all_fields = kit_.table_file(kit_.table_selected())->fields();
    int32_t utf8_records = 0, first_utf8_record = 0;
    RowValues values(names);
    // A kit error ends the walk at once; the error stays in the reporter and the last line of this
    // method turns it into a finding and a false result. Rows handed over before it remain with
    // the caller, who must heed the result.
    for (kit_.table_top_unfiltered(); !kit_.table_eof() && reporter_.errors_empty(); kit_.table_skip_unfiltered(1)) {
      std::string_view buffer = kit_.record_buffer();
      // Without this the look at the first byte below would read past an empty buffer.
      if (buffer.empty()) continue;
      // The first byte of an xBase record is its deletion mark. Deleted records are noted and not
      // handed on, because the game's behaviour still depends on where they lie and which ID they
      // carry.
      if (buffer[0] == '*') {
        shape->deleted_records.push_back(kit_.table_record_number());
        if (!fields.empty()) shape->deleted_keys.push_back(kit_.table_get_number(fields[0]));
        continue;
      }
      // The count goes up only for a record with UTF-8 text, as && stops before it otherwise. With
      // such text in records 3 and 7, the first is 3 and the count 2, and one warning at record 3
      // covers both.
      if (has_utf8_text(buffer, all_fields) && utf8_records++ == 0) first_utf8_record = kit_.table_record_number();
      std::vector<std::string> texts;
      std::vector<int32_t> numbers;
      for (xbase::FieldHandle f : fields) {
        // Character fields are padded with blanks to their width; without stripping, each text
        // would be as long as its field and the length checks would mean nothing.
        texts.push_back(xbase::strip_trailing_blanks(kit_.table_get_text(f)));
        numbers.push_back(kit_.table_get_number(f));
      }
      values.set(std::move(texts), std::move(numbers));
      row(kit_.table_record_number(), values);
    }
    kit_.table_close();
    if (utf8_records > 0)
      warning(path, first_utf8_record,
              "character fields hold UTF-8 text (" + std::to_string(utf8_records) +
                  (utf8_records > 1 ? " records" : " record") + " from here on); the game shows it as code page 437: " +
                  kConvertAdvice);
    return !take_kit_errors(path);
  }

  // Whether a character field of the record holds text that looks like UTF-8.
  static bool has_utf8_text(std::string_view record, const std::vector<xbase::DbfField>& fields) {
    // One field is enough for the record to count. Offsets are taken from the start of the record,
    // deletion mark included, so the whole buffer must be passed.
    for (const xbase::DbfField& f : fields)
      if (f.type == 'C' && looks_like_utf8(record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width))))
        return true;
    return false;
  }

  void check_index(const std::string& table, const std::string& index_name, const char* key) {
    const std::string index = find_file(index_name, false, "the game builds it when the quiz is opened");
    // A missing index has had its warning in find_file and is no fault of the table, so nothing
    // more is said.
    if (index.empty()) return;
    std::vector<std::string> problems;
    check_index_file(fs_, table, index, key, &problems);
    for (const std::string& p : problems) problem(index, 0, p);
    // The game trusts an index that exists; one that is gone it builds anew.
    if (!problems.empty())
      problem(index, 0, "the game uses the index as it stands: delete it and the game builds it again");
  }

  // Returns true when the rows could be read, even if some are faulty; quizzes then holds them all
  // and run() picks the ones it can follow up. False means there is no list of quizzes to go by.
  bool check_catalogue(std::vector<CatalogueRow>* quizzes) {
    const std::string path = find_file(kCatalogueTable, true, "the game cannot start without its catalogue");
    if (path.empty()) return false;
    std::map<std::string, xbase::DbfField> fields;
    if (!check_fields(path, {{kTitleField, 'C', 0, kMaxTitle}, {kFileNameField, 'C', 0, kMaxFileName},
                             {kNextItemField, 'N', 0, 0}, {kHighScoreField, 'N', 4, 0}},
                      &fields))
      return false;
    // Kept for check_items, which can judge the width only when it knows how many records a quiz
    // has. The catalogue must therefore be checked before any quiz.
    next_item_width_ = fields[kNextItemField].width;
    TableShape shape;
    std::vector<CatalogueRow> rows;
    if (!read_rows(path, {kTitleField, kFileNameField, kNextItemField, kHighScoreField}, &shape,
                   [&](int32_t record, const RowValues& v) {
                     rows.push_back({record, v.text(kTitleField), v.text(kFileNameField), v.number(kNextItemField),
                                     v.number(kHighScoreField)});
                   }))
      return false;
    if (rows.size() > static_cast<size_t>(kMaxQuizzes))
      problem(path, 0,
              "holds " + std::to_string(rows.size()) + " quizzes; the game shows the first " +
                  std::to_string(kMaxQuizzes) + " in title order");
    std::map<std::string, int32_t> first_with_name;
    for (const CatalogueRow& row : rows) {
      const int32_t record = row.record;
      if (row.title.empty()) warning(path, record, "the title is blank: the quiz menu shows an empty entry");
      if (row.title.size() > static_cast<size_t>(kMaxTitle)) problem(path, record, too_long(kTitleField, row.title, kMaxTitle));
      // Length comes before the other rules, so a name that is too long gets one finding, and only
      // well-formed names are compared for duplicates.
      if (row.file_name.size() > static_cast<size_t>(kMaxFileName)) {
        problem(path, record, too_long(kFileNameField, row.file_name, kMaxFileName));
      } else if (!is_valid_file_name(row.file_name)) {
        problem(path, record, "FILENAME " + quoted(row.file_name) + " must be 1 to 8 letters, digits or _");
      } else {
        // emplace leaves an existing entry alone, so the later records all refer to the first:
        // with one name in records 2, 5 and 9, both 5 and 9 name record 2.
        auto [it, fresh] = first_with_name.emplace(upper_file_name(row.file_name), record);
        if (!fresh)
          problem(path, record,
                  "FILENAME " + row.file_name + " is also the file name of record " + std::to_string(it->second));
      }
      if (row.high_score < -32768 || row.high_score > 32767)
        problem(path, record, "HIGHSCORE " + std::to_string(row.high_score) + " does not fit 16 bits");
      quizzes->push_back(row);
    }
    check_index(path, kCatalogueIndex, kCatalogueKey);
    return true;
  }

  // Both tables are looked for and read independently, so a fault in one does not hide those of
  // the other. Checks that compare them run only when both were read in full.
  void check_quiz(const CatalogueRow& quiz) {
    const std::string catalogue = xbase::resolve_file_name(prefix_ + kCatalogueTable, fs_);
    const QuizFileNames names(quiz.file_name);
    const char* kTableWhy = "the game refuses the quiz (\"Data Or Clue File Missing.\")";
    const std::string data = find_file(names.data_table, true, kTableWhy);
    const std::string clues = find_file(names.clue_table, true, kTableWhy);

    std::map<std::string, xbase::DbfField> data_fields, clue_fields;
    TableShape item_shape, line_shape;
    std::vector<ItemRow> items;
    std::vector<ClueRow> lines;
    // The order within the chain matters: no path, no layout check; no sound layout, no reading.
    // ID is named first in both calls of read_rows because deleted_keys is taken from the first
    // field.
    bool have_items = !data.empty() &&
                      check_fields(data, {{kIdField, 'N', 0, 0}, {kName1Field, 'C', 0, 0}, {kName2Field, 'C', 0, 0},
                                          {kSequenceField, 'N', 3, 0}},
                                   &data_fields) &&
                      read_rows(data, {kIdField, kName1Field, kName2Field}, &item_shape,
                                [&](int32_t record, const RowValues& v) {
                                  items.push_back({record, v.number(kIdField), v.text(kName1Field), v.text(kName2Field)});
                                });
    bool have_lines = !clues.empty() &&
                      check_fields(clues, {{kIdField, 'N', 0, 0}, {kClueField, 'C', 0, 0}}, &clue_fields) &&
                      read_rows(clues, {kIdField, kClueField}, &line_shape, [&](int32_t record, const RowValues& v) {
                        lines.push_back({record, v.number(kIdField), v.text(kClueField)});
                      });
    if (have_items) check_items(quiz, catalogue, data, items, item_shape);
    if (have_lines) {
      for (const ClueRow& line : lines)
        if (line.clue.size() > static_cast<size_t>(kMaxClue))
          problem(clues, line.record, too_long(kClueField, line.clue, kMaxClue));
    }
    if (have_items && have_lines) {
      if (data_fields[kIdField].width != clue_fields[kIdField].width)
        problem(clues, 0,
                "ID is " + std::to_string(clue_fields[kIdField].width) + " wide here and " +
                    std::to_string(data_fields[kIdField].width) + " wide in " + names.data_table +
                    ": the study sheet needs one width in both");
      check_clue_counts(data, clues, items, item_shape, lines, line_shape);
    }
    if (have_items) check_index(data, names.data_index, kSequenceKey);
    if (have_lines) check_index(clues, names.clue_index, kIdKey);

    // A quiz may have no intro text, so a missing file is no finding, unlike a missing table.
    const std::string intro = xbase::resolve_file_name(prefix_ + names.intro, fs_);
    std::string bytes;
    if (!intro.empty()) {
      if (!read_file(fs_, intro, &bytes))
        problem(intro, 0, "cannot be read");
      else if (!intro_fits_window(bytes))
        warning(intro, 0, "longer than the 8 lines of 50 characters that the game shows; the rest is not shown");
    }
  }

  void check_items(const CatalogueRow& quiz, const std::string& catalogue, const std::string& data,
                   const std::vector<ItemRow>& items, const TableShape& shape) {
    // Too few records in all is a problem, too few live ones only a warning. With a minimum of 16,
    // a table of 18 records of which 3 are deleted passes the first test and is warned of for its
    // 15 live items.
    if (shape.record_count < kMinItems)
      problem(data, 0,
              "has " + std::to_string(shape.record_count) + " records; the game refuses a quiz of fewer than " +
                  std::to_string(kMinItems) + " (\"File Must Contain 16 Or More Records.\")");
    else if (items.size() < static_cast<size_t>(kMinItems))
      warning(data, 0, "has " + std::to_string(items.size()) + " live items: every game shows some of them twice");
    if (shape.record_count > kMaxItems)
      problem(data, 0,
              "has " + std::to_string(shape.record_count) + " records; the study table records " +
                  std::to_string(kMaxItems) + " at most");
    // Zero is accepted: it is the value a new or replaced quiz starts with. The upper bound counts
    // deleted records, since the number is a position in the file.
    if (quiz.next_item < 0 || quiz.next_item > shape.record_count)
      problem(catalogue, quiz.record,
              "NEXT_ITEM " + std::to_string(quiz.next_item) + " names no record of " + data + " (it has " +
                  std::to_string(shape.record_count) + ")");
    // The field must have room for the last record's number: 100 records need 3 digits, so a width
    // of 2 is reported even if the present value fits.
    if (shape.record_count > 0 && next_item_width_ < digits(shape.record_count))
      problem(catalogue, quiz.record,
              "NEXT_ITEM is " + std::to_string(next_item_width_) + " wide, too narrow for record " +
                  std::to_string(shape.record_count) + " of " + data);

    std::map<int32_t, int32_t> first_with_id;
    std::vector<std::string> answers;
    for (const ItemRow& item : items) {
      const int32_t record = item.record;
      const int32_t id = item.id;
      const std::string& name1 = item.name1;
      const std::string& name2 = item.name2;
      if (id > kMaxId)
        problem(data, record, "ID " + std::to_string(id) + " is over " + std::to_string(kMaxId) + ": the game keeps 16 bits of it");
      auto [it, fresh] = first_with_id.emplace(id, record);
      if (!fresh)
        problem(data, record,
                "ID " + std::to_string(id) + " is also the ID of record " + std::to_string(it->second) +
                    ": both items show the same clue lines");
      if (name1.size() > static_cast<size_t>(kMaxName)) problem(data, record, too_long(kName1Field, name1, kMaxName));
      if (name2.size() > static_cast<size_t>(kMaxName)) problem(data, record, too_long(kName2Field, name2, kMaxName));
      // Added for each item, blank ones too, so that a position in answers is the same position in
      // items. The clashes below are given as positions and are looked up in both.
      answers.push_back(build_answer(name1, name2));
      if (answers.back().empty()) warning(data, record, "the item has no answer: NAME1 and NAME2 are blank");
    }
    for (const AnswerClash& c : find_answer_clashes(answers)) {
      const std::string other = " record " + std::to_string(items[c.first].record);
      if (c.exact)
        warning(data, items[c.second].record,
                "the answer " + quoted(answers[c.second]) + " is also the answer of" + other +
                    ": the help list shows it once");
      else
        warning(data, items[c.second].record,
                "the answer " + quoted(answers[c.second]) + " differs from " + quoted(answers[c.first]) + " of" +
                    other + " only in case: a typed answer is right for both");
    }
  }

  // The game takes an item's clue lines by its ID, the low 16 bits of both.
  void check_clue_counts(const std::string& data, const std::string& clues, const std::vector<ItemRow>& items,
                         const TableShape& item_shape, const std::vector<ClueRow>& lines,
                         const TableShape& line_shape) {
    // IDs are cut to 16 bits here as the game does it: 65543 becomes 7, so its lines are counted
    // with those of ID 7. Only live lines are counted.
    std::map<int16_t, int> count;
    std::map<int16_t, int32_t> first_line;
    for (const ClueRow& line : lines) {
      const int16_t id = static_cast<int16_t>(line.id);
      ++count[id];
      // Lines come in record order and emplace keeps what is there, so this stays the lowest live
      // record of the ID.
      first_line.emplace(id, line.record);
    }
    // The game seeks an item's first clue line whatever its deletion mark
    // and passes over deleted lines only after it: a deleted line that
    // comes first is shown.
    std::map<int16_t, int32_t> deleted_first;
    for (size_t i = 0; i < line_shape.deleted_records.size(); ++i) {
      const int16_t id = static_cast<int16_t>(line_shape.deleted_keys[i]);
      const int32_t record = line_shape.deleted_records[i];
      // Keeps the first deleted line of an ID if it lies before all live ones or there are none.
      // With the first live line of ID 7 in record 5, a deleted one in record 3 is kept and one in
      // record 6 is not. The count test comes before first_line[id], which would otherwise add an
      // entry of 0.
      if (!deleted_first.count(id) && (!first_line.count(id) || record < first_line[id])) deleted_first[id] = record;
    }
    std::set<int16_t> item_ids;
    for (const ItemRow& item : items) {
      const int16_t id = static_cast<int16_t>(item.id);
      // Items that share an ID share its clue lines, so the warning on a deleted line is given
      // once, with the first of them.
      const bool first_with_id = item_ids.insert(id).second;
      const int n = count.count(id) ? count[id] : 0;
      auto deleted = deleted_first.find(id);
      if (deleted != deleted_first.end() && first_with_id)
        warning(clues, deleted->second,
                "the record is deleted, but as the first clue line of ID " + std::to_string(id) +
                    " the game shows it; remove it or move it after the item's other lines");
      // No live line, but the game shows the deleted one, so the item does not appear without a
      // clue and the problem below would be untrue.
      if (n == 0 && deleted != deleted_first.end()) continue;
      if (n == 0)
        problem(data, item.record, "the item has no clue lines: no record of " + clues + " has its ID " +
                                       std::to_string(item.id));
      else if (n > kMaxClues)
        problem(data, item.record,
                "the item has " + std::to_string(n) + " clue lines; the game shows the first " +
                    std::to_string(kMaxClues));
    }
    // What remains is clue lines that no live item claims. If a deleted item had the ID, they are
    // leftovers and only a warning; otherwise they are a problem. An ID used again by a live item
    // is passed over before this is asked.
    std::set<int16_t> deleted_ids;
    for (int32_t id : item_shape.deleted_keys) deleted_ids.insert(static_cast<int16_t>(id));
    for (const auto& [id, n] : count) {
      if (item_ids.count(id)) continue;
      const std::string lines_told = n > 1 ? " (" + std::to_string(n) + " lines)" : std::string();
      if (deleted_ids.count(id))
        warning(clues, first_line[id],
                "clue line of ID " + std::to_string(id) + ", whose item in " + data + " is deleted" + lines_told);
      else
        problem(clues, first_line[id],
                "clue line of ID " + std::to_string(id) + ", which no item of " + data + " has" + lines_told);
    }
  }

  std::string dir_;
  std::string prefix_;
  xbase::FileSystem& fs_;
  // Must stay declared before kit_: members are built in the order of declaration, and the kit is
  // given this reporter when it is built.
  CollectingReporter reporter_;
  xbase::TableKit kit_;
  std::vector<Finding> findings_;
  int next_item_width_ = 0;
};

}  // namespace

std::string describe(const Finding& finding) {
  // Only warnings are labelled. A warning on record 3 of A.DBF reads "warning: A.DBF record 3:
  // ..." and a problem of the whole file "A.DBF: ...".
  std::string out = finding.kind == Finding::Kind::kWarning ? "warning: " : "";
  out += finding.file;
  if (finding.record > 0) out += " record " + std::to_string(finding.record);
  return out + ": " + finding.message;
}

std::vector<Finding> check_data_directory(const std::string& dir, xbase::FileSystem& fs) {
  return Checker(dir, fs).run();
}

}  // namespace quizrules
