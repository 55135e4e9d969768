/*
 * Builds xBase tables in a temporary folder, runs the program's main routine on them with scripted
 * keys, and lets tests read the screens it showed. A test fills a DataDir first, since the GameRun
 * constructor does the whole run and the script checks, and the query methods then only look at
 * what the console recorded. ScreenView wraps one recorded grid, and the searches over frames and
 * drawing steps rest on it. Trouble in the harness or the table kit is mostly reported as a
 * non-fatal test failure with an empty result, so the test goes on and shows its other mismatches
 * too.
 */
#include "harness/game_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "app/main_routine.h"
#include "platform/text/cp437.h"
#include "xbase/dbf_table.h"
#include "xbase/file_system.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"
#include "xbase/table_kit.h"

namespace harness {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- key scripts

Keys& Keys::add(int code) {
  // The key takes the time of the latest At, which holds until another one replaces it: in
  // keys(At{1000}, Esc, Enter) both keys carry 1000.
  list_.push_back({code, at_ms_});
  return *this;
}

// Each byte goes through the char overload, which widens it as unsigned: CP437 byte 0xE1 becomes
// code 225, not a negative number.
Keys& Keys::add(std::string_view typed) {
  for (char c : typed) add(c);
  return *this;
}

// An absolute clock time, not a delay after the previous key. It affects only keys added later.
Keys& Keys::add(At at) {
  at_ms_ = at.ms;
  return *this;
}

// Appended keys keep their own times and are not shifted by this script's. Keys added afterwards
// take the later of the two clocks: a script at 500 joined with one at 1000 goes on at 1000. A
// script holding an At but no keys changes nothing.
Keys& Keys::add(const Keys& more) {
  for (const ScriptKey& k : more.list_) list_.push_back(k);
  if (!more.list_.empty()) at_ms_ = std::max(at_ms_, more.at_ms_);
  return *this;
}

// ---------------------------------------------------------------- screens

std::string ScreenView::text(int row, int column, int length) const {
  std::string out;
  // Clipped at the right edge, so the result may be shorter than asked: text(0, 78, 5) gives two
  // characters. A row off the screen gives zero bytes, not blanks.
  for (int c = column; c < column + length && c < console::kColumns; ++c)
    out += static_cast<char>(ch(row, c));
  return out;
}

std::string ScreenView::row(int r) const { return text(r, 0, console::kColumns); }

uint8_t ScreenView::ch(int row, int column) const {
  // 0 stands for "outside the screen". It differs from a blank, so blank() is false for a
  // rectangle that reaches over an edge.
  if (row < 0 || row >= console::kRows || column < 0 || column >= console::kColumns) return 0;
  return grid_.cells[row][column].ch;
}

uint8_t ScreenView::attr(int row, int column) const {
  if (row < 0 || row >= console::kRows || column < 0 || column >= console::kColumns) return 0;
  return grid_.cells[row][column].attr;
}

std::vector<std::string> ScreenView::region(int top, int left, int bottom, int right) const {
  std::vector<std::string> rows;
  for (int r = top; r <= bottom; ++r) rows.push_back(text(r, left, right - left + 1));
  return rows;
}

bool ScreenView::contains(std::string_view needle) const {
  int r = 0;
  int c = 0;
  return find(needle, &r, &c);
}

// Searches the stored bytes of one row at a time, so text that runs on into the next row is not
// found. The outputs are written only on a hit.
bool ScreenView::find(std::string_view needle, int* row_out, int* column_out) const {
  for (int r = 0; r < console::kRows; ++r) {
    const size_t at = row(r).find(needle);
    if (at != std::string::npos) {
      *row_out = r;
      *column_out = static_cast<int>(at);
      return true;
    }
  }
  return false;
}

// A rectangle with bottom above top or right before left has no cells and counts as blank;
// all_attr() treats it the same way.
bool ScreenView::blank(int top, int left, int bottom, int right) const {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      if (ch(r, c) != ' ') return false;
  return true;
}

bool ScreenView::all_attr(int top, int left, int bottom, int right, uint8_t a) const {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      if (attr(r, c) != a) return false;
  return true;
}

std::string ScreenView::dump() const {
  std::string out;
  for (int r = 0; r < console::kRows; ++r) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d|", r);
    out += label;
    // Converted because the cells hold CP437 bytes, which a UTF-8 terminal would garble in a
    // failure message.
    out += text::cp437_to_utf8(row(r));
    out += "|\n";
  }
  return out;
}

// ---------------------------------------------------------------- data

std::vector<Item> numbered_items(int n, int clues) {
  // Every text carries its item's number, so a screen tells which item it shows: item 7 is "Name
  // 07" with "Clue 1 of item 7" as its first clue.
  std::vector<Item> items;
  for (int k = 1; k <= n; ++k) {
    Item item;
    item.id = k;
    char name[16];
    std::snprintf(name, sizeof name, "Name %02d", k);
    item.name1 = name;
    item.name2 = "Item";
    for (int c = 1; c <= clues; ++c) {
      char line[40];
      std::snprintf(line, sizeof line, "Clue %d of item %d", c, k);
      item.clues.push_back(line);
    }
    items.push_back(item);
  }
  return items;
}

Quiz numbered_quiz(const std::string& title, const std::string& file_name, int items) {
  Quiz quiz;
  quiz.title = title;
  quiz.file_name = file_name;
  // Takes the default of three clues for each item. The other Quiz fields keep their defaults, so
  // both tables and both indexes get written, without an introduction.
  quiz.items = numbered_items(items);
  return quiz;
}

namespace {

// Building and reading the test data must not fail; every report of the kit
// fails the test.
class FailingReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError& error) override { fail(error); }
  void report_fatal(const xbase::KitError& error) override { fail(error); }

 private:
  // ADD_FAILURE does not stop the test, so control returns to the kit after either kind of report.
  static void fail(const xbase::KitError& error) {
    std::string details;
    for (const std::string& d : error.details) details += " / " + d;
    ADD_FAILURE() << "table kit error " << error.number << ": " << error.text << details;
  }
};

// Low byte first. The casts to uint8_t matter where char is signed: without them a byte of 0x80 or
// more would spread ones into the high bits. The caller makes sure that at + 1 is inside the
// string.
uint16_t read_le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

}  // namespace

DataDir::DataDir() {
  std::string pattern = (fs::temp_directory_path() / "gridwit-game-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so the pattern has to be a writable string and holds the
  // real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::create_directories(data());
  fs::create_directories(work());
}

DataDir::~DataDir() {
  // The error code overload keeps a failed clean-up from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string DataDir::path(std::string_view name) const { return data() + "/" + std::string(name); }

void DataDir::write(const std::vector<Quiz>& quizzes, bool catalogue_index) {
  std::vector<CatalogueRecord> records;
  for (const Quiz& q : quizzes) {
    // Records are collected in the order of the quizzes, so quiz i is catalogue record i + 1.
    records.push_back({q.title, q.file_name, q.next_item, q.high_score, q.deleted});
    write_quiz(q);
  }
  write_catalogue(records, catalogue_index);
}

// Creates the table, appends the records, then indexes and closes it. Deletion marks come last, as
// they are patched into the closed file.
void DataDir::write_catalogue(const std::vector<CatalogueRecord>& records, bool with_index, int title_width) {
  FailingReporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_kit_init();
  kit.table_create(path("GW.DBF"), {{"TITLE", 'C', title_width, 0},
                                    {"FILENAME", 'C', 8, 0},
                                    {"NEXT_ITEM", 'N', 5, 0},
                                    {"HIGHSCORE", 'N', 5, 0}});
  const xbase::FieldHandle title = kit.table_field("TITLE");
  const xbase::FieldHandle file_name = kit.table_field("FILENAME");
  const xbase::FieldHandle next_item = kit.table_field("NEXT_ITEM");
  const xbase::FieldHandle high_score = kit.table_field("HIGHSCORE");
  for (const CatalogueRecord& r : records) {
    kit.table_blank_record();
    kit.table_put_text(title, r.title);
    kit.table_put_text(file_name, r.file_name);
    kit.table_put_number(next_item, r.next_item);
    kit.table_put_number(high_score, r.high_score);
    kit.table_append();
  }
  // Built once all records are in and before any is marked, so records marked below have their
  // keys in the index too.
  if (with_index) kit.index_create(path("GW.NTX"), "UPPER(TITLE)");
  kit.table_close_all();
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].deleted) mark_deleted("GW.DBF", static_cast<int>(i + 1));
}

void DataDir::write_quiz(const Quiz& quiz) {
  const std::string& f = quiz.file_name;
  {
    // This block ends the kit's life before mark_deleted() rewrites the table file behind its
    // back.
    FailingReporter reporter;
    xbase::TableKit kit(reporter);
    kit.table_kit_init();
    if (quiz.data_table) {
      kit.table_create(path(f + "1.DBF"), {{"ID", 'N', 5, 0},
                                           {"NAME1", 'C', quiz.name_width, 0},
                                           {"NAME2", 'C', quiz.name_width, 0},
                                           {"SEQUENCE", 'N', 4, 0}});
      const xbase::FieldHandle id = kit.table_field("ID");
      const xbase::FieldHandle name1 = kit.table_field("NAME1");
      const xbase::FieldHandle name2 = kit.table_field("NAME2");
      const xbase::FieldHandle sequence = kit.table_field("SEQUENCE");
      int k = 0;
      for (const Item& item : quiz.items) {
        kit.table_blank_record();
        kit.table_put_number(id, item.id);
        kit.table_put_text(name1, item.name1);
        kit.table_put_text(name2, item.name2);
        // SEQUENCE is the item's position from 1, whatever its ID, so items with gaps or odd order
        // in their IDs are still numbered without gaps.
        kit.table_put_number(sequence, ++k);
        kit.table_append();
      }
      if (quiz.data_index) kit.index_create(path(f + "3.NTX"), "SEQUENCE");
      kit.table_close();
    }
    if (quiz.clue_table) {
      kit.table_create(path(f + "4.DBF"), {{"ID", 'N', 5, 0}, {"CLUE", 'C', quiz.clue_width, 0}});
      const xbase::FieldHandle id = kit.table_field("ID");
      const xbase::FieldHandle clue = kit.table_field("CLUE");
      auto add = [&](int item_id, const std::string& line) {
        kit.table_blank_record();
        kit.table_put_number(id, item_id);
        kit.table_put_text(clue, line);
        kit.table_append();
      };
      // Clue lines of an item are stored in list order, item after item; the extra clues follow
      // and may name IDs that no item has.
      for (const Item& item : quiz.items)
        for (const std::string& line : item.clues) add(item.id, line);
      for (const auto& [item_id, line] : quiz.extra_clues) add(item_id, line);
      if (quiz.clue_index) kit.index_create(path(f + "5.NTX"), "ID");
      kit.table_close();
    }
  }
  // Skipped without a data table, as mark_deleted() would fail the test on the absent file. Item i
  // is record i + 1.
  if (quiz.data_table)
    for (size_t i = 0; i < quiz.items.size(); ++i)
      if (quiz.items[i].deleted) mark_deleted(f + "1.DBF", static_cast<int>(i + 1));
  // Set but empty still creates a file of no bytes; only an unset introduction leaves the file
  // out.
  if (quiz.intro) write_file(f + ".TXT", *quiz.intro);
}

void DataDir::write_file(std::string_view name, std::string_view bytes) {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path(name);
}

// A file that cannot be opened reads as an empty string, so use exists() to tell it from an empty
// file.
std::string DataDir::read_file(std::string_view name) const {
  std::ifstream in(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DataDir::exists(std::string_view name) const { return fs::is_regular_file(path(name)); }

// Removing a file that is not there is no error.
void DataDir::remove(std::string_view name) {
  std::error_code ignored;
  fs::remove(path(name), ignored);
}

void DataDir::mark_deleted(std::string_view dbf_name, int record) {
  std::string bytes = read_file(dbf_name);
  // The two lengths read below end at byte 11. A failed ASSERT leaves only this function, with the
  // file untouched.
  ASSERT_GE(bytes.size(), 12u) << dbf_name;
  // A DBF header stores its own length at byte 8 and the record length at byte 10, and each record
  // starts with its deletion flag. With a header of 161 bytes and records of 49, the flag of
  // record 3 is at 161 + 2 * 49 = 259.
  const size_t at = read_le16(bytes, 8) + static_cast<size_t>(record - 1) * read_le16(bytes, 10);
  ASSERT_LT(at, bytes.size()) << dbf_name << " record " << record;
  bytes[at] = '*';
  write_file(dbf_name, bytes);
}

std::vector<CatalogueRecord> DataDir::read_catalogue() const {
  FailingReporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_kit_init();
  std::vector<CatalogueRecord> records;
  // Zero or less means that the table did not open; the caller then gets an empty list.
  if (kit.table_open(path("GW.DBF")) <= 0) return records;
  const xbase::FieldHandle title = kit.table_field("TITLE");
  const xbase::FieldHandle file_name = kit.table_field("FILENAME");
  const xbase::FieldHandle next_item = kit.table_field("NEXT_ITEM");
  const xbase::FieldHandle high_score = kit.table_field("HIGHSCORE");
  // The unfiltered moves visit deleted records as well, which is why each result carries its
  // deletion mark. No index is open, so this is record order.
  for (kit.table_top_unfiltered(); !kit.table_eof(); kit.table_skip_unfiltered(1)) {
    // Character fields are padded to their width; stripping makes the texts comparable with those
    // written.
    records.push_back({xbase::strip_trailing_blanks(kit.table_get_text(title)),
                       xbase::strip_trailing_blanks(kit.table_get_text(file_name)),
                       kit.table_get_number(next_item), kit.table_get_number(high_score),
                       xbase::record_is_deleted(kit)});
  }
  kit.table_close_all();
  return records;
}

std::vector<int32_t> DataDir::read_numbers(std::string_view dbf_name, std::string_view field) const {
  FailingReporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_kit_init();
  std::vector<int32_t> values;
  if (kit.table_open(path(dbf_name)) <= 0) return values;
  const xbase::FieldHandle f = kit.table_field(field);
  for (kit.table_top_unfiltered(); !kit.table_eof(); kit.table_skip_unfiltered(1))
    values.push_back(kit.table_get_number(f));
  kit.table_close_all();
  return values;
}

// Works on the table and index classes directly, not through the kit. The table is opened first
// because the index needs its fields. A file that does not open is returned as a fault, so an
// empty list means that both opened and the check found nothing.
std::vector<std::string> DataDir::index_faults(std::string_view dbf_name, std::string_view ntx_name) const {
  xbase::PosixFileSystem disk;
  std::unique_ptr<xbase::DbfTable> table;
  std::unique_ptr<xbase::NtxIndex> index;
  if (!xbase::DbfTable::open(disk, path(dbf_name), false, &table).is_ok())
    return {"cannot open " + path(dbf_name)};
  if (!xbase::NtxIndex::open(disk, path(ntx_name), false, table->fields(), &index).is_ok())
    return {"cannot open " + path(ntx_name)};
  return xbase::check_index(*table, *index).faults;
}

std::vector<int32_t> DataDir::index_order(std::string_view dbf_name, std::string_view ntx_name) const {
  FailingReporter reporter;
  xbase::TableKit kit(reporter);
  kit.table_kit_init();
  std::vector<int32_t> order;
  if (kit.table_open(path(dbf_name)) <= 0) return order;
  // With the index open, the same walk follows its keys, and the record numbers come out in index
  // order.
  kit.index_open(path(ntx_name));
  for (kit.table_top_unfiltered(); !kit.table_eof(); kit.table_skip_unfiltered(1))
    order.push_back(kit.table_record_number());
  kit.table_close_all();
  return order;
}

// ---------------------------------------------------------------- runs

namespace {

// Thrown by the fatal error handler to unwind out of the main routine, and caught only in the
// GameRun constructor.
struct FatalError {};

}  // namespace

GameRun::GameRun(const DataDir& dir, const Keys& script, RunOptions options)
    : console_(options.colour, options.trace_changes) {
  console_.set_start_seconds(options.start_seconds);
  // The whole script is loaded before the program starts; nothing is fed in while it runs.
  for (const ScriptKey& k : script.list()) console_.add_key(k.code, k.at_ms);
  if (options.hang_up_at_ms >= 0) console_.hang_up_at(options.hang_up_at_ms);

  std::vector<std::string> args = {"gridwit"};
  if (options.args) {
    args.insert(args.end(), options.args->begin(), options.args->end());
  } else {
    args.push_back(dir.data());
  }
  // The pointers refer to the strings in args, which must not change from here on. The closing
  // null follows the C convention for argv and is not counted in the size passed.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  app::RunOptions run = app::run_options_from_command_line(static_cast<int>(args.size()), argv.data());
  run.on_fatal = [] {
    ADD_FAILURE() << "the table kit reported a memory error";
    throw FatalError{};
  };
  run.file_system = options.file_system;

  {
    // The block puts the old current folder back before the checks below, also when an exception
    // passes through.
    FolderGuard folder(options.cwd.value_or(dir.work()));
    try {
      exit_code_ = app::main_routine(run, console_, printer_);
    } catch (const FatalError&) {
      exit_code_ = 1;
    }
  }
  // Drops the console's pointer to the program's grid, since the console outlives the run. The
  // recorded frames are copies and stay readable.
  console_.attach(nullptr);

  // screen() would add a failure of its own when there are no frames, hence the test first.
  const std::string last = frames().empty() ? std::string("(no frame)\n") : screen().dump();
  if (console_.script_ran_out() && !options.ends_by_hang_up)
    ADD_FAILURE() << "the program waited for a key that the script does not have; the screen:\n" << last;
  // A hang-up at a set time may come before the keys run out, so such runs are exempt.
  if (!console_.script_ran_out() && options.ends_by_hang_up && options.hang_up_at_ms < 0)
    ADD_FAILURE() << "the program ended before the script ran out";
  if (console_.keys_left() > 0 && !options.allow_unused_keys)
    ADD_FAILURE() << console_.keys_left() << " keys of the script were not read; the screen:\n" << last;
}

// An index past the end fails the test but still returns a default grid, so the expectations that
// follow can run.
ScreenView GameRun::frame(size_t i) const {
  if (i >= frames().size()) {
    ADD_FAILURE() << "no frame " << i << " (" << frames().size() << " frames)";
    return ScreenView(console::CellGrid{});
  }
  return ScreenView(frames()[i]);
}

ScreenView GameRun::screen() const {
  if (frames().empty()) {
    ADD_FAILURE() << "the program presented no frame";
    return ScreenView(console::CellGrid{});
  }
  return ScreenView(frames().back());
}

int GameRun::find_frame(std::string_view text, int from) const {
  // A negative start counts as 0. The result is an index into all frames, not relative to `from`,
  // so from = result + 1 looks for the next one.
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < frames().size(); ++i)
    if (ScreenView(frames()[i]).contains(text)) return static_cast<int>(i);
  return -1;
}

int GameRun::find_frame_at(int row, int column, std::string_view text, int from) const {
  // text() clips at the right edge, so a text that would cross it never matches.
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < frames().size(); ++i)
    if (ScreenView(frames()[i]).text(row, column, static_cast<int>(text.size())) == text)
      return static_cast<int>(i);
  return -1;
}

ScreenView GameRun::frame_with(std::string_view text) const {
  const int i = find_frame(text);
  if (i < 0) {
    ADD_FAILURE() << "no frame shows \"" << text << "\"; the last screen:\n"
                  << (frames().empty() ? std::string() : screen().dump());
    return ScreenView(console::CellGrid{});
  }
  return ScreenView(frames()[static_cast<size_t>(i)]);
}

std::vector<int> GameRun::appearances(std::string_view text) const {
  std::vector<int> at;
  bool shown = false;
  for (size_t i = 0; i < changes().size(); ++i) {
    // Only a change from not shown to shown counts: if the steps go no, yes, yes, no, yes, the
    // result is 1 and 4. Without trace_changes there are no steps and the list is empty.
    const bool now = ScreenView(changes()[i]).contains(text);
    if (now && !shown) at.push_back(static_cast<int>(i));
    shown = now;
  }
  return at;
}

// Counts frames, not appearances: a text that stays up for three frames counts three times.
int GameRun::count_frames_with(std::string_view text) const {
  int n = 0;
  for (const console::CellGrid& g : frames())
    if (ScreenView(g).contains(text)) ++n;
  return n;
}

}  // namespace harness
