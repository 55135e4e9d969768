// fuzz_seeds OUT FIXTURES SAMPLE_DATA SOURCES: writes the seed corpus of
// every fuzz target into OUT/<target>/ from the shared xBase fixtures, the
// sample data folder the build makes and the sample quiz sources, plus a
// few made-up inputs for the edges.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quizrules/csv_source.h"
#include "fuzz_targets.h"
#include "quizrules/source_writer.h"
#include "quizrules/text_source.h"

namespace {

namespace fs = std::filesystem;

// Turns real files and hand-written strings into starting inputs, one folder for each fuzz target.
// main() goes through the targets in turn: files_with() picks the source files, read_bytes() loads
// them, and Corpus::add() writes each input out and counts it. Several targets want bytes in front
// of the payload, such as a table number for index_walk or eight bytes for key_decoder, so the
// layouts built here must stay in step with what the targets read.
constexpr uintmax_t kLargestSeed = 32 * 1024;  // bigger files only slow the fuzzers down

// Binary mode keeps carriage returns and control bytes as they are. A file that cannot be opened
// gives an empty string, not an error.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Corpus {
 public:
  explicit Corpus(fs::path root) : root_(std::move(root)) {}
  // A name used twice within a target overwrites the first file, so callers put a prefix or a
  // running number into their names.
  void add(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(root_ / target);
    std::ofstream out(root_ / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ++written_;
  }
  int written() const { return written_; }

 private:
  fs::path root_;
  int written_ = 0;
};

// The extension must be given in capitals with its dot: the file's own is raised to capitals
// first, so quiz.dbf matches ".DBF". A folder that cannot be opened gives an empty list. Sorting
// makes the order independent of the file system's.
std::vector<fs::path> files_with(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The regular-file test comes first because file_size() may throw on a directory.
    if (e.is_regular_file() && ext == extension && e.file_size() <= kLargestSeed) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The position in kIndexTables, which becomes the first byte of an index_walk input. An unknown
// name gives the table count, one past the last valid position.
size_t table_number(const std::string& name) {
  for (size_t i = 0; i < std::size(fuzz::kIndexTables); ++i)
    if (name == fuzz::kIndexTables[i]) return i;
  return std::size(fuzz::kIndexTables);
}

// The fixture table an index of the sample data goes with: the same fields.
size_t sample_partner(const std::string& index_name) {
  if (index_name == "GW.NTX") return table_number("GW.DBF");
  // The fifth character from the end is the last one before ".NTX": in BIG3.NTX, eight characters
  // long, it is position 3, the '3'. The length test keeps the subtraction from wrapping around.
  // Other names, such as BIG5.NTX, fall through to QUIZA4.DBF.
  if (index_name.size() > 5 && index_name[index_name.size() - 5] == '3') return table_number("QUIZA1.DBF");
  return table_number("QUIZA4.DBF");
}

// The first two records of a table, for key expressions to evaluate.
std::string two_records(const std::string& table) {
  // The header length is in bytes 8 and 9 and the record length in bytes 10 and 11, so fewer than
  // 12 bytes cannot be read.
  if (table.size() < 12) return std::string();
  // Low byte first: A1 01 gives 161 + 256 = 417. The casts to uint8_t stop a byte such as A1 from
  // turning negative where char is signed.
  const auto header = static_cast<size_t>(static_cast<uint8_t>(table[8]) | static_cast<uint8_t>(table[9]) << 8);
  const auto length = static_cast<size_t>(static_cast<uint8_t>(table[10]) | static_cast<uint8_t>(table[11]) << 8);
  if (header >= table.size()) return std::string();
  // substr() stops at the end of the data, so a table with one record gives just what is there.
  return table.substr(header, 2 * length);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT FIXTURES SAMPLE_DATA SOURCES\n");
    return 2;
  }
  Corpus corpus(argv[1]);
  const fs::path fixtures = argv[2], sample = argv[3], sources = argv[4];

  // The folder's name in front keeps files of the same name in differently named folders from
  // overwriting each other.
  for (const fs::path& folder : {fixtures, sample})
    for (const fs::path& p : files_with(folder, ".DBF"))
      corpus.add("table_walk", folder.filename().string() + "-" + p.filename().string(), read_bytes(p));

  for (const fs::path& p : files_with(fixtures, ".NTX")) {
    const std::string stem = p.stem().string();
    size_t which = table_number(stem + ".DBF");
    // These two indexes are not named after their tables, so the lookup by stem is replaced.
    if (stem == "QUIZA3") which = table_number("QUIZA1.DBF");
    if (stem == "QUIZA5") which = table_number("QUIZA4.DBF");
    // An index without a table in the list is left out, as its first byte would point past the
    // end.
    if (which >= std::size(fuzz::kIndexTables)) continue;
    corpus.add("index_walk", "fixture-" + p.filename().string(), std::string(1, static_cast<char>(which)) + read_bytes(p));
  }
  for (const fs::path& p : files_with(sample, ".NTX"))
    corpus.add("index_walk", "sample-" + p.filename().string(),
               std::string(1, static_cast<char>(sample_partner(p.filename().string()))) + read_bytes(p));

  // Each row becomes one byte for the number, the expression, a newline and up to two records. The
  // second row gives byte 1, "SEQUENCE", a newline and the start of QUIZA1.DBF's data; rows with
  // an empty table name end at the newline.
  const struct {
    int fields;
    const char* expression;
    const char* table;
  } expressions[] = {
      {0, "UPPER(TITLE)", "GW.DBF"},
      {1, "SEQUENCE", "QUIZA1.DBF"},
      {2, "ID", "QUIZA4.DBF"},
      {3, "STR(PLAYER,1)+STR(RECORD,4)", "GWSTUDY.DBF"},
      {4, "AMOUNT", "NUMKEY.DBF"},
      {4, "UPPER(LABEL)+STR(AMOUNT,8,2)", "NUMKEY.DBF"},
      {5, "STR(BIG,20,4)+FLAG+WHEN", ""},
      {5, "UPPER((WIDE))", ""},
      {5, "RATE", ""},
  };
  int n = 0;
  for (const auto& e : expressions) {
    std::string input(1, static_cast<char>(e.fields));
    input += e.expression;
    input += '\n';
    if (*e.table != '\0') input += two_records(read_bytes(fixtures / e.table));
    corpus.add("key_expression", "expression-" + std::to_string(++n), input);
  }

  for (const fs::path& p : files_with(sample, ".TXT")) corpus.add("intro_layout", p.filename().string(), read_bytes(p));
  corpus.add("intro_layout", "empty", "");
  // Puts line ends, a tab, a long word and the DOS end-of-file byte 1A, with text after it, into
  // one input.
  corpus.add("intro_layout", "edges",
             "\r\n\r\nTwo empty lines first, then soft\x8D\nreturns and a tab\there and a word of sixty letters "
             "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij\x1A after the end");

  for (const fs::path& p : files_with(sources, ".QUIZ")) {
    const std::string text = read_bytes(p);
    corpus.add("quiz_source", p.filename().string(), text);
    quizrules::Quiz quiz;
    std::vector<quizrules::SourceError> errors;
    // Only a source that reads without failure is written again as CSV; its text has become a
    // quiz_source seed either way.
    if (quizrules::read_text_source(text, p.filename().string(), &quiz, &errors))
      corpus.add("csv_source", p.stem().string() + ".csv", quizrules::write_csv_source(quiz));
  }
  // Covers a byte order mark, doubled quotes, a comma and a line break inside quotes, and an empty
  // field.
  corpus.add("csv_source", "quoted.csv",
             "\xEF\xBB\xBFname1,name2,clue1\r\n\"Buenos\",\"Aires\",\"A \"\"quoted\"\" clue, with a comma\"\r\n"
             "\"two\nlines\",,x\r\n");

  // The count constructor is needed here, since a string made from a literal would end at its
  // first zero byte.
  const std::string no_pauses(8, '\0');
  const std::string all_pauses(8, '\xFF');
  // A hex escape takes in every hex digit that follows, so a new entry with a digit or a letter
  // from a to f right after one must be split into two literals.
  const char* sequences[] = {
      "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
      "\x1b[1;5C\x1b[5;5~\x1b[6^\x1b[3~\x1b[2~",
      "\x1bOP\x1bOQ\x1bOM\x1bOp\x1bO5D",
      "\x1b[[A\x1b[[E\x1b[11~\x1b[24~\x1b[Z",
      "\x1b[200~pasted text\x1b[201~",
      "\x1b[<0;10;5M\x1b[M abc\x1b[?1;2c",
      "caf\xc3\xa9 \xe2\x82\xac \xe2\x94\x80 \xf0\x9f\x98\x80",
      "\xff\xfe\xc3\x28\xe2\x82\x1b\x1b\x1b[",
      "\x1b\x7f\r\t\x03",
  };
  n = 0;
  for (const char* s : sequences) {
    corpus.add("key_decoder", "keys-" + std::to_string(++n), no_pauses + s);
    // n is not raised again, so keys-3 and paused-3 hold the same sequence behind different first
    // bytes.
    corpus.add("key_decoder", "paused-" + std::to_string(n), all_pauses + s);
  }
  // The explicit length keeps all six bytes, a, 0, 1B, 0, [ and A; without it the string would
  // stop after the a.
  corpus.add("key_decoder", "nul", no_pauses + std::string("a\0\x1b\0[A", 6));
  // Ends after a header line, without the blank line that closes the headers, so that a seed can
  // add another header first.
  const std::string upgrade =
      "GET /game HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: http://127.0.0.1:8080\r\n";
  // Mixes address forms, repeated cookies, transfer codings and proxy headers; port 99999 lies
  // above 65535, the highest there is.
  const char* requests[] = {
      "GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n",
      "GET http://[::1]:8080/?mono=1 HTTP/1.0\r\nHost: [::1]:8080\r\nCookie: a=1\r\nCookie: gw_workshop=ab\r\n\r\n",
      "POST /workshop/api/session HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
      "POST /workshop/api/publish HTTP/1.1\r\nHost: quiz.example\r\nContent-Length: 12\r\n"
      "Forwarded: for=192.0.2.60;proto=https;host=quiz.example, for=\"[2001:db8::1]:4711\"\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: 10.0.0.1\r\nX-Forwarded-For: 203.0.113.9, ::ffff:10.1.2.3\r\n"
      "X-Forwarded-Proto: HTTPS\r\nX-Forwarded-Host: quiz.example:443\r\n\r\n",
      "GET / HTTP/1.2\r\nHost: 127.0.0.1:99999\r\n\r\n",
  };
  n = 0;
  // One byte goes before the request, whose text therefore starts at offset 1.
  for (const char* r : requests) corpus.add("request_checks", "request-" + std::to_string(++n), "\x3f" + std::string(r));
  corpus.add("request_checks", "upgrade", "\x07" + upgrade + "\r\n");
  corpus.add("request_checks", "resume",
             "\x00" + upgrade + "Sec-WebSocket-Protocol: gridwit-resume.00112233445566778899aabbccddeeff\r\n\r\n");
  std::printf("fuzz_seeds: %d seed files in %s\n", corpus.written(), argv[1]);
  return 0;
}
