// gwdb: a command-line tool for people who keep quiz files, and for scripts.
// It opens files for reading only unless the command changes them.
//
//   gwdb dump TABLE [INDEX]            header, fields, records (in index order)
//   gwdb check TABLE INDEX             the index against the table: OK or FAIL
//   gwdb index TABLE INDEX 'EXPR'      builds the index anew
//   gwdb append TABLE [INDEX...] FIELD=VALUE...
//
// Exit status: 0 done (check: OK), 1 a file fault or FAIL, 2 a usage error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "xbase/dbf_table.h"
#include "xbase/file_names.h"
#include "xbase/file_system.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"
#include "xbase/table_kit.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFault = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: gwdb dump TABLE [INDEX]\n"
    "       gwdb check TABLE INDEX\n"
    "       gwdb index TABLE INDEX 'EXPRESSION'\n"
    "       gwdb append TABLE [INDEX...] FIELD=VALUE...\n"
    "       gwdb --help | --version\n";

// The commands in the order of the manual page.
const char kHelp[] =
    "usage: gwdb COMMAND TABLE ...\n"
    "Looks into, checks and changes single dBASE III tables and NTX indexes.\n"
    "Files are opened for reading only unless the command changes them.\n"
    "\n"
    "  gwdb dump TABLE [INDEX]\n"
    "      prints the table's header, its fields and its records, in the\n"
    "      order of INDEX when one is given\n"
    "  gwdb check TABLE INDEX\n"
    "      checks the index against its table and prints OK or FAIL\n"
    "  gwdb index TABLE INDEX 'EXPRESSION'\n"
    "      builds the index anew from a key expression (field names, UPPER,\n"
    "      STR(n,w), +)\n"
    "  gwdb append TABLE [INDEX...] FIELD=VALUE...\n"
    "      adds a record with the values given and keeps the indexes named\n"
    "      up to date\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done (check: OK), 1 a file fault or FAIL, 2 a usage error.\n";

// Returns the exit status so that a command can end with "return usage(...)".
int usage(const char* why) {
  std::fprintf(stderr, "gwdb: %s\n%s", why, kUsage);
  return kExitUsage;
}

void print_error(int number, const std::string& text, const std::vector<std::string>& details) {
  std::fprintf(stderr, "gwdb: error %d: %s", number, text.c_str());
  for (const auto& d : details) std::fprintf(stderr, ": %s", d.c_str());
  std::fprintf(stderr, "\n");
}

// An ordinary error is printed and remembered, and the kit's call then returns. The commands
// therefore look at failed before they report success.
class PrintingReporter : public xbase::Reporter {
 public:
  void report(const xbase::KitError& e) override {
    print_error(e.number, e.text, e.details);
    failed = true;
  }
  void report_fatal(const xbase::KitError& e) override {
    print_error(e.number, e.text, e.details);
    // Ends the program on the spot; exit does not run the destructors of the command's local
    // objects, the kit among them.
    std::exit(kExitFault);
  }
  bool failed = false;
};

// For check, which works with Status values and has no reporter; the output has the same form as a
// reported error.
void print_status(const xbase::Status& s) { print_error(s.number(), xbase::kit_error_text(s.number()), s.details()); }

// Bytes outside printable ASCII, the tab and the backslash written as \xNN.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // A tab comes out as \x09, so the tabs in a dump are always field separators. The backslash is
    // escaped too, so a \x in the output cannot be mistaken for text from the table.
    if (u < 0x20 || u > 0x7E || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Returns the name as found on disk, or the name with its extension when nothing is found, so that
// the open that follows fails and gives the error.
std::string existing(const std::string& path, const char* extension) {
  std::string name = xbase::with_default_extension(path, extension);
  std::string found = xbase::resolve_file_name(name, xbase::real_disk());
  return found.empty() ? name : found;
}

int dump(const std::vector<std::string>& args) {
  if (args.size() < 1 || args.size() > 2) return usage("dump takes a table and at most one index");
  PrintingReporter reporter;
  xbase::KitOptions options;
  options.read_only = true;
  xbase::TableKit kit(reporter, options);
  xbase::TableHandle table = kit.table_open(args[0]);
  // A negative handle means that the open failed. The same test is used for indexes and fields
  // throughout.
  if (table < 0) return kExitFault;
  const xbase::DbfTable& dbf = *kit.table_file(table);
  xbase::DbfDate d = dbf.last_update();
  std::printf("table %s\n", dbf.path().c_str());
  std::printf("version 0x%02X, last update %04d-%02d-%02d, %d records, header %d bytes, record %d bytes\n",
              dbf.version(), d.year, d.month, d.day, dbf.record_count(), dbf.header_length(), dbf.record_length());
  std::printf("%zu fields\n", dbf.fields().size());
  for (const auto& f : dbf.fields())
    std::printf("  %-10s %c %3d %2d\n", printable(f.name).c_str(), f.type, f.width, f.decimals);
  if (args.size() == 2) {
    xbase::IndexHandle index = kit.index_open(args[1]);
    if (index < 0) return kExitFault;
    const xbase::NtxIndex& ntx = *kit.index_file(index);
    std::printf("index %s: %s, key size %d, %s, max items %d\n", ntx.path().c_str(), ntx.header().expression.c_str(),
                ntx.key_size(), ntx.numeric() ? "numeric" : "character", ntx.header().max_items);
  }
  std::printf("records\n");
  // With an index open, the walk follows its order. The test of failed ends the loop after a
  // reported error instead of relying on the end of the table being reached.
  for (kit.table_top_unfiltered(); !kit.table_eof() && !reporter.failed; kit.table_skip_unfiltered(1)) {
    std::string_view record = kit.record_buffer();
    // The first byte of a dBASE record is its deletion mark, '*' or a blank; a blank is printed as
    // '-' to keep the column visible.
    std::printf("%d\t%c", kit.table_record_number(), record[0] == '*' ? '*' : '-');
    // Field offsets count from the start of the record, deletion mark included: a field at offset
    // 1 with width 8 takes bytes 1 to 8.
    for (const auto& f : dbf.fields())
      std::printf("\t%s", printable(record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width))).c_str());
    std::printf("\n");
  }
  // Records printed before an error stay in the output, so a script must look at the exit status
  // too.
  return reporter.failed ? kExitFault : kExitDone;
}

int check(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage("check takes a table and an index");
  xbase::PosixFileSystem disk;
  std::unique_ptr<xbase::DbfTable> table;
  xbase::Status s = xbase::DbfTable::open(disk, existing(args[0], ".DBF"), false, &table);
  std::unique_ptr<xbase::NtxIndex> index;
  // Opened only when the table was, since it needs the table's fields. The first failure stays in
  // s and is the one printed.
  if (s.is_ok()) s = xbase::NtxIndex::open(disk, existing(args[1], ".NTX"), false, table->fields(), &index);
  if (!s.is_ok()) {
    print_status(s);
    // The reason goes to stderr, but the verdict goes to stdout, so a script reading that finds
    // FAIL here as well.
    std::printf("FAIL\n");
    return kExitFault;
  }
  xbase::IndexCheck result = xbase::check_index(*table, *index);
  // Each fault is listed before the totals; a single one turns the verdict to FAIL and the status
  // to 1.
  for (const auto& f : result.faults) std::printf("%s\n", f.c_str());
  std::printf("%d keys, %d records, depth %d, %d pages in the tree, %d free\n", result.keys, table->record_count(),
              result.depth, result.tree_pages, result.free_pages);
  std::printf("%s\n", result.faults.empty() ? "OK" : "FAIL");
  return result.faults.empty() ? kExitDone : kExitFault;
}

// The table is opened first because the key expression refers to its fields.
int build_index(const std::vector<std::string>& args) {
  if (args.size() != 3) return usage("index takes a table, an index and a key expression");
  PrintingReporter reporter;
  xbase::TableKit kit(reporter);
  if (kit.table_open(args[0]) < 0) return kExitFault;
  if (kit.index_create(args[1], args[2]) < 0) return kExitFault;
  // Closed before failed is read, so that an error reported while closing still changes the exit
  // status.
  kit.table_close_all();
  return reporter.failed ? kExitFault : kExitDone;
}

int append(const std::vector<std::string>& args) {
  std::vector<std::string> indexes;
  std::vector<std::pair<std::string, std::string>> values;
  // Starts after the table name. With no arguments the loop does not run, and the test below it
  // gives the usage error.
  for (size_t i = 1; i < args.size(); ++i) {
    // Splits at the first '=': "NOTE=a=b" sets NOTE to "a=b", and "NOTE=" sets it to an empty
    // text. An index whose path contains '=' would be taken for a pair.
    size_t eq = args[i].find('=');
    if (eq == std::string::npos) {
      if (!values.empty()) return usage("indexes come before the FIELD=VALUE pairs");
      indexes.push_back(args[i]);
    } else {
      if (eq == 0) return usage("a FIELD=VALUE pair needs a field name");
      values.emplace_back(args[i].substr(0, eq), args[i].substr(eq + 1));
    }
  }
  if (args.empty() || values.empty()) return usage("append takes a table and at least one FIELD=VALUE");
  PrintingReporter reporter;
  xbase::TableKit kit(reporter);
  if (kit.table_open(args[0]) < 0) return kExitFault;
  // The indexes must be open before the record is added, or they would not get its key.
  for (const auto& ix : indexes)
    if (kit.index_open(ix) < 0) return kExitFault;
  std::vector<xbase::FieldHandle> fields;
  // All field names are looked up before the record is begun, so a misspelt one ends the command
  // with nothing added.
  for (const auto& [name, value] : values) {
    fields.push_back(kit.table_field(name));
    if (fields.back() < 0) return kExitFault;
  }
  // The order matters: start a blank record, fill in the values, then append it. Fields that were
  // not named stay blank.
  kit.table_blank_record();
  for (size_t i = 0; i < values.size(); ++i) kit.table_put_text(fields[i], values[i].second);
  kit.table_append();
  // Read while the table is still open and the new record is the current one.
  int32_t record = kit.table_record_number();
  kit.table_close_all();
  // Covers errors from setting values, appending and closing; the record number is printed only
  // when none was reported.
  if (reporter.failed) return kExitFault;
  std::printf("record %d\n", record);
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("no command");
  std::string command = argv[1];
  // The test of argc above guarantees that argv + 2 is not past argv + argc.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "dump") return dump(args);
  if (command == "check") return check(args);
  if (command == "index") return build_index(args);
  if (command == "append") return append(args);
  if (command == "-h" || command == "--help" || command == "help") {
    std::printf("%s", kHelp);
    return kExitDone;
  }
  if (command == "--version") {
    std::printf("gwdb %s\n", GRIDWIT_VERSION);
    return kExitDone;
  }
  // The joined text lives until the end of the full expression, so the pointer stays valid while
  // usage prints it.
  return usage(("unknown command " + command).c_str());
}
