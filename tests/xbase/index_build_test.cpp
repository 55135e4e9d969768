// Index builds over tables of every kind of key: the bytes of each new index
// file are pinned by a fingerprint taken from the builder as it was before it
// sorted fixed-size keys by radix and wrote its pages at once, so that a
// faster build can never change what lands on disk. Equal keys stay in
// record order, deleted records are indexed too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/dbf_table.h"
#include "xbase/file_system.h"
#include "xbase/ntx_check.h"
#include "xbase/ntx_index.h"
#include "xbase/table_kit.h"
#include "xbase/test_support.h"

namespace {

using xbase_test::RecordingReporter;
using xbase_test::ScratchDir;

// A small generator of its own, so the tables never depend on the library's.
class Lcg {
 public:
  // Advances the 64-bit state, whose arithmetic wraps modulo 2^64, and hands out its top 31 bits.
  // The result is therefore below 2^31, and the low bits, which repeat in short cycles in a
  // generator of this form, never reach the caller.
  uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // The remainder gives 0 to n - 1, so below(40) yields 0 to 39. n must not be zero.
  uint32_t below(uint32_t n) { return next() % n; }

 private:
  // The fixed start gives each new generator the same run of numbers. A different start changes
  // the tables and with them the known fingerprints.
  uint64_t state_ = 12345;
};

// Folds the bytes in one after the other, first the exclusive or and then the multiplication,
// modulo 2^64, so the order of the bytes counts as well as their values. An empty string gives the
// starting value. The known fingerprints hold only for these two constants and this order of
// steps.
uint64_t fingerprint(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  // Read as unsigned, since a signed char above 127 would extend its sign through the upper bits
  // of h.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Pads in front. A text that is too long keeps its first characters, so it loses its last digits
// and not its sign.
std::string right_aligned(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text.substr(0, static_cast<size_t>(width));
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

// Cuts to the width first and then fills with blanks, so the result has exactly that many
// characters: "F12" at 8 becomes "F12" and five blanks.
std::string left_aligned(const std::string& text, int width) {
  std::string out = text.substr(0, static_cast<size_t>(width));
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

// Every field of a record as its raw text, the deletion byte first.
using RecordMaker = std::function<std::string(int32_t record, Lcg& random)>;

// One table and the index built over it. The name serves twice, as the suffix of the test's name
// and as the key into the known fingerprints, so it must be unique and made of characters a test
// name may hold. The text from make must be one byte longer than the field widths together.
struct BuildCase {
  const char* name;
  std::vector<xbase::FieldSpec> fields;
  int32_t records;
  RecordMaker make;
  const char* expression;
};

// Marks about one record in forty as deleted; such records must still get their index entry.
std::string deletion(Lcg& random) { return random.below(40) == 0 ? "*" : " "; }

std::string amount_text(Lcg& random) {
  // Well-formed values mostly, then the odd forms a foreign program may write.
  static const char* odd[] = {"", "      -0.00", "  ******* ", "12.5", "  -12.345", "1-2", "+  7.10", "   .5",
                              "00000012.34", "  -", " 9999999.99", "-9999999.99"};
  // One draw in eight takes an odd form. None is longer than the eleven characters of the field,
  // so right_aligned pads them but never cuts them.
  if (random.below(8) == 0) return odd[random.below(sizeof odd / sizeof *odd)];
  // Ranges from -1000000 to 999999, that is from -10000.00 to 9999.99. The sign is printed apart
  // from the digits because the whole part can be zero: -5 gives "-0.05", where -5 / 100 alone
  // would lose the minus.
  const int64_t cents = static_cast<int64_t>(random.next() % 2000000) - 1000000;
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(std::llabs(cents) / 100),
                static_cast<long long>(std::llabs(cents) % 100));
  return text;
}

std::vector<BuildCase> build_cases() {
  std::vector<BuildCase> cases;
  // 32767 records share at most 1000 keys, about 33 records to a key, so the order among equal
  // keys weighs heavily here.
  cases.push_back({"Sequence", {{"ID", 'N', 5, 0}, {"SEQUENCE", 'N', 3, 0}}, 32767,
                   [](int32_t r, Lcg& g) {
                     return deletion(g) + right_aligned(std::to_string(r), 5) +
                            right_aligned(std::to_string(g.below(1000)), 3);
                   },
                   "SEQUENCE"});
  // Records 1 and 2 get ID 1, records 3 and 4 get ID 2, and record 65534 gets 32767. Each key
  // occurs exactly twice, and the keys already arrive in rising order.
  cases.push_back({"ClueIds", {{"ID", 'N', 5, 0}, {"CLUE", 'C', 70, 0}}, 65534,
                   [](int32_t r, Lcg& g) {
                     return deletion(g) + right_aligned(std::to_string((r + 1) / 2), 5) +
                            left_aligned("Clue " + std::to_string(g.next()), 70);
                   },
                   "ID"});
  // "RIVERS" and "rivers" fall together under UPPER, which leaves at most 49 different keys for
  // 700 records. The empty word gives titles that begin with a blank or are wholly blank.
  cases.push_back({"CatalogueTitles", {{"TITLE", 'C', 30, 0}, {"FILENAME", 'C', 8, 0}}, 700,
                   [](int32_t r, Lcg& g) {
                     static const char* words[] = {"World", "capitals", "RIVERS", "rivers", "Kings", "", "z", "Ab"};
                     std::string title = std::string(words[g.below(8)]) + " " + words[g.below(8)];
                     return deletion(g) + left_aligned(title, 30) + left_aligned("F" + std::to_string(r), 8);
                   },
                   "UPPER(TITLE)"});
  cases.push_back({"SignedDecimals", {{"AMOUNT", 'N', 11, 2}}, 6000,
                   [](int32_t, Lcg& g) { return deletion(g) + right_aligned(amount_text(g), 11); }, "AMOUNT"});
  cases.push_back({"WideNumbers", {{"BIG", 'N', 19, 4}}, 4000,
                   [](int32_t, Lcg& g) {
                     // Up to fifteen integer digits: past what a double keeps to the last unit.
                     std::string digits = std::to_string(g.next()) + std::to_string(g.next());
                     // Keeps the first 1 to 15 digits of the two numbers run together.
                     digits = digits.substr(0, 1 + g.below(15));
                     std::string text = (g.below(3) == 0 ? "-" : "") + digits + "." +
                                        right_aligned(std::to_string(g.below(10000)), 4);
                     // The fraction was padded with blanks, so 7 stands as "   7" and becomes
                     // "0007" here. This must come before the outer alignment, whose leading
                     // blanks have to stay.
                     for (char& c : text)
                       if (c == ' ') c = '0';
                     // A minus, fifteen digits, the point and four decimals make 21 characters;
                     // the cut to 19 then drops the last two decimals.
                     return deletion(g) + right_aligned(text, 19);
                   },
                   "BIG"});
  // The key is a text of five characters joined from two numbers, so it is ordered as text, with
  // blanks before digits.
  cases.push_back({"StudyKeys", {{"PLAYER", 'N', 1, 0}, {"RECORD", 'N', 4, 0}}, 3000,
                   [](int32_t, Lcg& g) {
                     return deletion(g) + std::to_string(1 + g.below(2)) +
                            right_aligned(std::to_string(g.below(10000)), 4);
                   },
                   "STR(PLAYER,1)+STR(RECORD,4)"});
  // At most 300 * 3 = 900 different keys for 2500 records, so keys must repeat.
  cases.push_back({"JoinedNames", {{"NAME1", 'C', 15, 0}, {"NAME2", 'C', 15, 0}}, 2500,
                   [](int32_t, Lcg& g) {
                     return deletion(g) + left_aligned(std::to_string(g.below(300)), 15) +
                            left_aligned(std::to_string(g.below(3)), 15);
                   },
                   "NAME1+NAME2"});
  // The first of the three blanks is the deletion byte; the other two belong to the field of four.
  cases.push_back({"OneRecord", {{"ID", 'N', 4, 0}}, 1, [](int32_t, Lcg&) { return std::string("   17"); }, "ID"});
  // With no records the maker is never called, and the index is built over an empty table.
  cases.push_back({"NoRecords", {{"ID", 'N', 4, 0}}, 0, [](int32_t, Lcg&) { return std::string(); }, "ID"});
  return cases;
}

// The fingerprints of the builder before the fast build; any change to the
// bytes of a built index shows here.
uint64_t expected_fingerprint(const std::string& name) {
  static const std::pair<const char*, uint64_t> known[] = {
      {"Sequence", 0x60bc36f773617721ull},     {"ClueIds", 0x91e05d3af854cb42ull},
      {"CatalogueTitles", 0x67b4c8103320f765ull}, {"SignedDecimals", 0x9d0cfd1486e6de2eull},
      {"WideNumbers", 0x243211522eb666a7ull},  {"StudyKeys", 0x45dfa310c66aed35ull},
      {"JoinedNames", 0xfc92e62c23a26beeull},  {"OneRecord", 0xb698b3697bbd2c2eull},
      {"NoRecords", 0xc23c3f7b1d1feb2aull},
  };
  for (const auto& [n, f] : known)
    if (name == n) return f;
  // A case that is not in the list gets 0, so its test fails and prints the fingerprint it
  // computed.
  return 0;
}

// GoogleTest finds this by the parameter's type and prints the name, where it would otherwise dump
// the bytes of the struct.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

class IndexBuild : public testing::TestWithParam<BuildCase> {};

TEST_P(IndexBuild, WritesTheSameBytesAsBeforeAndPassesTheFullCheck) {
  const BuildCase& c = GetParam();
  ScratchDir dir;
  const std::string table = dir.file("T.DBF"), index = dir.file("T.NTX");
  {
    // The table object lives only in this block, so it is gone before the kit opens the same file
    // by its path.
    xbase::PosixFileSystem disk;
    std::unique_ptr<xbase::DbfTable> dbf;
    ASSERT_TRUE(xbase::DbfTable::create(disk, table, 0644, c.fields, xbase_test::test_today(), &dbf).is_ok());
    dbf->set_today(xbase_test::test_today());
    Lcg random;
    for (int32_t r = 1; r <= c.records; ++r) {
      int32_t number = 0;
      ASSERT_TRUE(dbf->append_record(c.make(r, random), &number).is_ok());
    }
    ASSERT_TRUE(dbf->flush().is_ok());
  }
  RecordingReporter reporter;
  xbase::KitOptions options;
  options.today = xbase_test::test_today;
  xbase::TableKit kit(reporter, options);
  ASSERT_GT(kit.table_open(table), 0);
  const xbase::IndexHandle handle = kit.index_create(index, c.expression);
  ASSERT_GT(handle, 0) << reporter.text();
  // The structure is checked apart from the bytes, so a wrong fingerprint with no faults points to
  // a changed layout and not to a broken tree. The key count equals all records, the deleted ones
  // included.
  const xbase::IndexCheck check = xbase::check_index(*kit.table_file(kit.table_selected()), *kit.index_file(handle));
  EXPECT_EQ(check.faults, std::vector<std::string>{});
  EXPECT_EQ(check.keys, c.records);
  // Closing comes before the errors are counted and the file is read, so that a failure while
  // closing shows and the bytes are those left on disk.
  kit.table_close_all();
  EXPECT_EQ(reporter.errors.size(), 0u) << reporter.text();
  const uint64_t got = fingerprint(xbase_test::read_file(index));
  EXPECT_EQ(got, expected_fingerprint(c.name)) << "fingerprint 0x" << std::hex << got;
}

INSTANTIATE_TEST_SUITE_P(Tables, IndexBuild, testing::ValuesIn(build_cases()),
                         [](const testing::TestParamInfo<BuildCase>& test) { return std::string(test.param.name); });

}  // namespace
