/*
 * Turns the first sheet of an .xlsx or .ods file into rows of text cells, and those into quiz
 * items. read_sheet_items asks sheet_file_kind what the bytes are: anything but a spreadsheet
 * archive goes to the CSV reader, the rest through read_sheet_file to read_xlsx or read_ods. Both
 * unpack parts with Archive, walk them with Xml and hand the cells to a RowBuilder, which enforces
 * the limits on rows and columns. The first problem met travels up as a string and ends as one
 * SourceError.
 */
#include "quizrules/sheet_files.h"

#include <libxml/xmlreader.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace quizrules {
namespace {

// ---- The archive --------------------------------------------------------------

class Archive {
 public:
  explicit Archive(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. The archive reads the caller's bytes in place, so
    // they must outlive this object.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source != nullptr) {
      zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
      // The archive owns the source once it is open; after a failed open the source is still ours
      // to free.
      if (zip_ == nullptr) zip_source_free(source);
    }
    zip_error_fini(&error);
  }
  ~Archive() {
    // Closes the archive without writing anything back.
    if (zip_ != nullptr) zip_discard(zip_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool open() const { return zip_ != nullptr; }
  // This, has() and read() need an open archive, so callers test open() first.
  zip_int64_t entries() const { return zip_get_num_entries(zip_, 0); }
  bool has(const std::string& name) const { return zip_name_locate(zip_, name.c_str(), 0) >= 0; }

  // The entry unpacked, at most kMaxSheetPart bytes of it: `too_big` when
  // there is more.
  bool read(const std::string& name, std::string* out, bool* too_big) const {
    *too_big = false;
    out->clear();
    zip_file_t* f = zip_fopen(zip_, name.c_str(), 0);
    if (f == nullptr) return false;
    char buffer[65536];
    bool ok = true;
    while (true) {
      // A negative count is an error and 0 is the end of the entry.
      const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      // Counts the bytes as they are unpacked and checks before appending, so `out` never grows
      // past the limit; a part of exactly kMaxSheetPart bytes is still accepted.
      if (out->size() + static_cast<size_t>(n) > kMaxSheetPart) {
        *too_big = true;
        ok = false;
        break;
      }
      out->append(buffer, static_cast<size_t>(n));
    }
    zip_fclose(f);
    return ok;
  }

 private:
  zip_t* zip_ = nullptr;
};

// ---- XML, streamed -----------------------------------------------------------

void quiet(void*, xmlErrorPtr) {}

// A forward-only cursor over one XML text: next() moves it and the other methods look at the node
// it stands on. The reader is handed the text's own bytes, so the string must stay alive and
// unchanged as long as this object.
class Xml {
 public:
  explicit Xml(const std::string& text) {
    // Refused before the parser sees it: entities are declared only in a
    // document type declaration.
    if (text.find("<!DOCTYPE") != std::string::npos || text.find("<!doctype") != std::string::npos) {
      // reader_ stays null here, and the two flags make next() return false and let xml_failed
      // name the cause.
      failed_ = doctype_ = true;
      return;
    }
    xmlInitParser();
    // No entity substitution, no DTD loading, no network: XML_PARSE_NONET
    // and nothing else. A document type declaration stops the read.
    reader_ = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (reader_ != nullptr) xmlTextReaderSetStructuredErrorHandler(reader_, quiet, nullptr);
  }
  ~Xml() {
    if (reader_ != nullptr) xmlFreeTextReader(reader_);
  }
  Xml(const Xml&) = delete;
  Xml& operator=(const Xml&) = delete;

  // The next node; false at the end or on an error (failed() tells).
  bool next() {
    // A reader that could not be made counts as a failure; otherwise the caller's loop would end
    // as if the part were empty.
    if (reader_ == nullptr) {
      failed_ = true;
      return false;
    }
    if (failed_) return false;
    const int r = xmlTextReaderRead(reader_);
    if (r < 0) failed_ = true;
    if (r == 1 && xmlTextReaderNodeType(reader_) == XML_READER_TYPE_DOCUMENT_TYPE) {
      failed_ = true;
      doctype_ = true;
      return false;
    }
    return r == 1;
  }
  bool failed() const { return failed_; }
  bool doctype() const { return doctype_; }
  bool start(const char* local) const { return type() == XML_READER_TYPE_ELEMENT && name() == local; }
  // The reader gives no end node for a self-closing element, so `<v/>` answers true to both
  // start("v") and end("v"). Callers therefore test start() first, and add a check of type() where
  // they need a real end tag.
  bool end(const char* local) const {
    return (type() == XML_READER_TYPE_END_ELEMENT || (type() == XML_READER_TYPE_ELEMENT && empty())) &&
           name() == local;
  }
  int type() const { return xmlTextReaderNodeType(reader_); }
  bool empty() const { return xmlTextReaderIsEmptyElement(reader_) == 1; }
  // Blank text counts as well, so a run holding nothing but spaces is not lost.
  bool text() const {
    return type() == XML_READER_TYPE_TEXT || type() == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
           type() == XML_READER_TYPE_CDATA;
  }
  // The name comes without its prefix, so "x:row" and "row" match alike.
  std::string name() const {
    const xmlChar* n = xmlTextReaderConstLocalName(reader_);
    return n ? reinterpret_cast<const char*>(n) : "";
  }
  std::string value() const {
    const xmlChar* v = xmlTextReaderConstValue(reader_);
    return v ? reinterpret_cast<const char*>(v) : "";
  }
  // An attribute by its local name and namespace (nullptr: none).
  std::string attribute(const char* local, const char* ns = nullptr) const {
    xmlChar* v = ns ? xmlTextReaderGetAttributeNs(reader_, BAD_CAST local, BAD_CAST ns)
                    : xmlTextReaderGetAttribute(reader_, BAD_CAST local);
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    // The reader returns a copy that the caller must free. A missing attribute and an empty one
    // both come out as "".
    xmlFree(v);
    return out;
  }
  // Past the rest of the current element.
  void skip() {
    if (empty()) return;
    // Comparing depths keeps a nested element's end from stopping the skip. The cursor is left on
    // the element's own end tag, and the caller's next() moves past it.
    const int depth = xmlTextReaderDepth(reader_);
    while (next())
      if (type() == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader_) == depth) return;
  }

 private:
  xmlTextReaderPtr reader_ = nullptr;
  bool failed_ = false;
  bool doctype_ = false;
};

// Attributes are looked up by namespace because a document may bind any prefix to it.
constexpr const char* kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kOdfTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr const char* kOdfOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr const char* kOdfText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";

// The rows being built, with the limits on them.
class RowBuilder {
 public:
  // Both pointers are borrowed, and must outlive the builder.
  RowBuilder(std::vector<std::vector<CsvCell>>* rows, std::string* problem) : rows_(rows), problem_(problem) {}

  // A cell at 0-based `column` of the sheet's row `line` (1-based).
  bool put(int line, size_t column, std::string text) {
    // Empty text makes no row and trips no limit, however far out the cell lies. A row thus comes
    // into being only with a cell in it, which is what makes front() on the last row valid below.
    if (text.empty()) return true;
    if (column >= kMaxSheetColumns)
      return fail("row " + std::to_string(line) + " has cells past column " + std::to_string(kMaxSheetColumns) +
                  "; a quiz has " + std::to_string(2 + kMaxClues) + " columns at most");
    if (rows_->empty() || rows_->back().front().line != line) {
      if (rows_->size() >= kMaxSheetRows)
        return fail("the sheet has more than " + std::to_string(kMaxSheetRows) +
                    " rows of cells; a quiz holds at most " + std::to_string(kMaxItems) + " items");
      rows_->emplace_back();
    }
    std::vector<CsvCell>& row = rows_->back();
    while (row.size() <= column) row.push_back({"", line});
    // The columns skipped before this one were filled with empty cells: a first text at column 2
    // gives "", "", text.
    row[column].text = std::move(text);
    return true;
  }
  // Keeps the first message, and returns false so that callers can pass the result straight on.
  bool fail(const std::string& message) {
    if (problem_->empty()) *problem_ = message;
    return false;
  }

 private:
  std::vector<std::vector<CsvCell>>* rows_;
  std::string* problem_;
};

// ---- Numbers as shown --------------------------------------------------------

// Days since 1970-01-01 to a civil date.
void civil_from_days(long long z, int* y, int* m, int* d) {
  // Moves the origin to 1 March of year 0, so that a leap day is the last day of its counted year.
  // Day 0 becomes 719468 and comes out as 1 January 1970.
  z += 719468;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so negative counts are
  // shifted first to round down.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, which makes January 10 and February 11; these two belong to the
  // next calendar year, hence the 1 added to the year.
  const long long mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2 ? 1 : 0));
}

std::string two(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// A date-time serial number through a format's day, month, year, hour,
// minute and second codes; other characters as they stand.
std::string date_text(double serial, const std::string& format) {
  // The 1900 system, counted from 30 December 1899, but for its first two
  // months: the count has a 29 February 1900 that never was.
  long long days = static_cast<long long>(std::floor(serial));
  double fraction = serial - static_cast<double>(days);
  // Serial 1 becomes 2, which is 1 January 1900 when counted from 30 December 1899. From 61, 1
  // March 1900, the count needs no correction.
  if (days > 0 && days < 61) ++days;
  int y, m, d;
  // 25569 is the serial number of 1 January 1970, the day civil_from_days counts from.
  civil_from_days(days - 25569, &y, &m, &d);
  // Rounded because a time such as a third of a day has no exact binary form, and cutting it off
  // could show 07:59:59 for 08:00:00. A fraction of 0.5 gives 43200 seconds, or 12:00:00.
  long long seconds = std::llround(fraction * 86400.0);
  const int hh = static_cast<int>(seconds / 3600), mi = static_cast<int>(seconds / 60 % 60),
            ss = static_cast<int>(seconds % 60);
  std::string out;
  bool minutes_next = false;  // an m after an h is minutes
  for (size_t i = 0; i < format.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    // A run of one letter, in either case, is a single code whose length picks the form: "d" gives
    // 5, "dd" 05, "ddd" a short day name.
    size_t run = 1;
    while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == c) ++run;
    if (format[i] == '"') {
      const size_t close = format.find('"', i + 1);
      // A quote that is never closed takes the rest of the format as literal text.
      out += format.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? format.size() : close + 1;
      continue;
    }
    if (format[i] == '\\' && i + 1 < format.size()) {
      out += format[i + 1];
      i += 2;
      continue;
    }
    if (format[i] == '[') {  // a colour or a locale
      const size_t close = format.find(']', i);
      i = close == std::string::npos ? format.size() : close + 1;
      continue;
    }
    if (c == 'y') {
      out += run <= 2 ? two(y % 100) : std::to_string(y);
    } else if (c == 'd') {
      out += run == 1 ? std::to_string(d) : run == 2 ? two(d) : "";
      if (run >= 3) {
        static const char* const kDays[] = {"Thursday", "Friday", "Saturday", "Sunday", "Monday", "Tuesday", "Wednesday"};
        // The list starts at Thursday because 1 January 1970 was one. The second modulo keeps the
        // index in 0..6 for earlier days: the day before gives -1, then 6, Wednesday.
        const std::string name = kDays[((days - 25569) % 7 + 7) % 7];
        out += run == 3 ? name.substr(0, 3) : name;
      }
    } else if (c == 'm' && (minutes_next || (format.find_first_of("sS", i) != std::string::npos &&
                                             format.find_first_of("dDyY", i) == std::string::npos))) {
      // An m means minutes after an h, or when an s follows and no d or y does. In "yyyy-mm-dd
      // h:mm" the first mm is thus the month and the second the minutes, while the mm of "mm:ss"
      // is minutes.
      out += run == 1 ? std::to_string(mi) : two(mi);
      minutes_next = false;
    } else if (c == 'm') {
      out += run == 1 ? std::to_string(m) : run == 2 ? two(m) : run == 3 ? std::string(kMonths[m - 1]).substr(0, 3)
                                                                          : kMonths[m - 1];
    } else if (c == 'h') {
      out += run == 1 ? std::to_string(hh) : two(hh);
      minutes_next = true;
    } else if (c == 's') {
      out += run == 1 ? std::to_string(ss) : two(ss);
    } else {
      out += format.substr(i, run);
    }
    i += run;
  }
  return out;
}

// Looks for a date or time letter outside quotes, brackets and escapes. Neither 0 "days" nor
// [Red]0.00 is a date format, though both contain a d.
bool is_date_format(const std::string& format) {
  bool quoted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '[') {
      i = format.find(']', i);
      // With no closing bracket the rest cannot hold a code, and going on from npos would wrap the
      // index.
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '\\') {
      ++i;
      continue;
    }
    if (std::string("dDmMyYhHsS").find(c) != std::string::npos) return true;
  }
  return false;
}

std::string plain_number(double v) {
  // Whole numbers print without a point or an exponent; the bound also keeps the cast within the
  // range of long long.
  if (std::fabs(v) < 1e15 && v == std::floor(v)) return std::to_string(static_cast<long long>(v));
  char b[64];
  // Fifteen significant digits hide binary rounding: 0.30000000000000004 prints as 0.3.
  std::snprintf(b, sizeof b, "%.15g", v);
  return b;
}

// The formats of the built-in ids that are not "General".
std::string builtin_format(int id) {
  // Id 0 and ids not listed give "", which number_text shows as a plain number.
  switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 14: return "yyyy-mm-dd";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "yyyy-mm-dd h:mm";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 49: return "@";
    default: return "";
  }
}

std::string number_text(const std::string& value, std::string format) {
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  // A value that does not start with a number, or is not finite, is shown as it is stored.
  if (end == value.c_str() || !std::isfinite(v)) return value;
  // Only the first section of the format is used, for negative numbers too: -5 under "0;(0)" shows
  // as -5.
  format = format.substr(0, format.find(';'));
  if (format.empty() || format == "General" || format == "@") return plain_number(v);
  if (is_date_format(format)) return date_text(v, format);
  const bool percent = format.find('%') != std::string::npos;
  const size_t dot = format.find('.');
  // Counts the 0 and # signs directly after the first dot, and treats both as fixed places. "0.0%"
  // has one, so 0.125 is multiplied by 100 and shown as 12.5%.
  int decimals = 0;
  if (dot != std::string::npos)
    while (dot + 1 + static_cast<size_t>(decimals) < format.size() &&
           (format[dot + 1 + static_cast<size_t>(decimals)] == '0' || format[dot + 1 + static_cast<size_t>(decimals)] == '#'))
      ++decimals;
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, percent ? v * 100 : v);
  std::string out = b;
  // A comma groups thousands only when it stands before the decimal point.
  if (format.find(',') != std::string::npos && format.find(',') < (dot == std::string::npos ? format.size() : dot)) {
    // Thousands separated by commas.
    const size_t start = out[0] == '-' ? 1 : 0;
    size_t point = out.find('.');
    if (point == std::string::npos) point = out.size();
    // Works from the right so that positions further left stay valid: 1234567 becomes 1234,567 and
    // then 1,234,567. Starting after the sign keeps -123 from becoming -,123.
    for (size_t at = point; at > start + 3; at -= 3) out.insert(at - 3, ",");
  }
  return percent ? out + "%" : out;
}

// ---- .xlsx ---------------------------------------------------------------

size_t column_of(const std::string& reference, size_t fallback) {
  // The letters are base 26 with A as 1: "AB12" gives 1*26+2 = 28, so 0-based column 27. A
  // reference without leading letters, or one past the cap, yields the fallback; the cap also
  // keeps long runs of letters from overflowing.
  size_t column = 0;
  size_t i = 0;
  for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i) {
    column = column * 26 + static_cast<size_t>(reference[i] - 'A' + 1);
    if (column > 100000) return fallback;
  }
  return i == 0 ? fallback : column - 1;
}

// Cells refer to both lists by position, so an entry dropped while reading would shift the ones
// after it.
struct Workbook {
  std::vector<std::string> strings;
  std::vector<std::string> formats;  // by the cell's style index
};

// next() returns false at the end and on an error alike, so the reading loops are followed by this
// check to tell the two apart.
bool xml_failed(const Xml& xml, const std::string& part, std::string* problem) {
  if (!xml.failed()) return false;
  *problem = xml.doctype() ? part + " declares a document type, which no spreadsheet does; it was not read"
                           : part + " is not well-formed XML";
  return true;
}

bool read_part(const Archive& zip, const std::string& name, std::string* out, std::string* problem) {
  bool too_big = false;
  if (zip.read(name, out, &too_big)) return true;
  *problem = too_big ? name + " is larger than " + std::to_string(kMaxSheetPart / (1024 * 1024)) +
                           " MiB when unpacked; it was not read"
                     : name + " cannot be unpacked";
  return false;
}

bool read_shared_strings(const Archive& zip, Workbook* book, std::string* problem) {
  // The part is optional, and without it the list stays empty.
  if (!zip.has("xl/sharedStrings.xml")) return true;
  std::string text;
  if (!read_part(zip, "xl/sharedStrings.xml", &text, problem)) return false;
  Xml xml(text);
  std::string current;
  bool in_si = false, in_t = false;
  while (xml.next()) {
    if (xml.start("si")) {
      in_si = !xml.empty();
      current.clear();
      // An empty item still takes its place in the list, or later indexes would point at the wrong
      // text.
      if (xml.empty()) book->strings.emplace_back();
    } else if (xml.start("rPh")) {
      xml.skip();  // phonetic guides are not the text
    } else if (in_si && xml.start("t")) {
      // Formatted text is split over several t elements in one si; `current` gathers them until
      // the si ends.
      in_t = !xml.empty();
    } else if (xml.end("t")) {
      in_t = false;
    } else if (in_t && xml.text()) {
      current += xml.value();
    } else if (in_si && xml.end("si")) {
      in_si = false;
      if (book->strings.size() >= kMaxSheetStrings) {
        *problem = "the workbook has more than " + std::to_string(kMaxSheetStrings) + " texts";
        return false;
      }
      book->strings.push_back(current);
    }
  }
  return !xml_failed(xml, "xl/sharedStrings.xml", problem);
}

bool read_styles(const Archive& zip, Workbook* book, std::string* problem) {
  if (!zip.has("xl/styles.xml")) return true;
  std::string text;
  if (!read_part(zip, "xl/styles.xml", &text, problem)) return false;
  Xml xml(text);
  std::map<int, std::string> custom;
  bool in_xfs = false;
  while (xml.next()) {
    if (xml.start("numFmt")) {
      // The custom formats have to be known before cellXfs is reached, because they are looked up
      // as the xf elements go by.
      custom[std::atoi(xml.attribute("numFmtId").c_str())] = xml.attribute("formatCode");
    } else if (xml.start("cellXfs")) {
      // Cell styles index the xf elements of cellXfs; those in cellStyleXfs must not be counted.
      in_xfs = !xml.empty();
    } else if (xml.end("cellXfs")) {
      in_xfs = false;
    } else if (in_xfs && xml.start("xf")) {
      // Formats past the limit are left out without an error, and cells that use them show plain
      // numbers.
      if (book->formats.size() >= kMaxSheetStrings) break;
      const int id = std::atoi(xml.attribute("numFmtId").c_str());
      // A format the workbook defines itself wins over the built-in one of the same id.
      book->formats.push_back(custom.count(id) ? custom[id] : builtin_format(id));
    }
  }
  return !xml_failed(xml, "xl/styles.xml", problem);
}

// The part of the workbook's first sheet.
std::string first_sheet_part(const Archive& zip, std::string* problem) {
  std::string text, id;
  if (!read_part(zip, "xl/workbook.xml", &text, problem)) return "";
  {
    // The block ends this reader before `text` is filled again with the relationships.
    Xml xml(text);
    while (xml.next())
      if (xml.start("sheet")) {
        // The first sheet element in the workbook's own order decides, whatever number its file
        // name bears. Its id leads to the part through the relationships.
        id = xml.attribute("id", kRelationships);
        break;
      }
    if (xml_failed(xml, "xl/workbook.xml", problem)) return "";
  }
  // Stays in use when the sheet has no id, the relationships part is absent, or no entry matches.
  std::string target = "worksheets/sheet1.xml";
  if (!id.empty() && zip.has("xl/_rels/workbook.xml.rels")) {
    if (!read_part(zip, "xl/_rels/workbook.xml.rels", &text, problem)) return "";
    Xml xml(text);
    while (xml.next())
      if (xml.start("Relationship") && xml.attribute("Id") == id) {
        target = xml.attribute("Target");
        break;
      }
    if (xml_failed(xml, "xl/_rels/workbook.xml.rels", problem)) return "";
  }
  // A target with a leading slash counts from the archive's root, others from xl/:
  // "/xl/worksheets/sheet2.xml" and "worksheets/sheet2.xml" name the same part.
  if (!target.empty() && target[0] == '/') return target.substr(1);
  return "xl/" + target;
}

bool read_xlsx(const Archive& zip, std::vector<std::vector<CsvCell>>* rows, std::string* problem) {
  Workbook book;
  // Both lists are read before the sheet, whose cells hold only indexes into them.
  if (!read_shared_strings(zip, &book, problem) || !read_styles(zip, &book, problem)) return false;
  const std::string part = first_sheet_part(zip, problem);
  if (part.empty()) return false;
  std::string text;
  if (!read_part(zip, part, &text, problem)) return false;
  Xml xml(text);
  RowBuilder builder(rows, problem);
  int line = 0;
  size_t column = 0;
  std::string type, style, value, inline_text;
  bool in_cell = false, in_v = false, in_is = false, in_t = false;
  while (xml.next()) {
    if (xml.start("row")) {
      const int r = std::atoi(xml.attribute("r").c_str());
      line = r > line ? r : line + 1;
      column = 0;
    } else if (xml.start("c")) {
      // `column` already points past the previous cell, which is where a cell without a reference
      // belongs.
      column = column_of(xml.attribute("r"), column);
      type = xml.attribute("t");
      style = xml.attribute("s");
      value.clear();
      inline_text.clear();
      in_cell = !xml.empty();
      // An empty cell element has no end node, so the column moves on here.
      if (!in_cell) ++column;
    } else if (in_cell && xml.start("v")) {
      in_v = !xml.empty();
    } else if (xml.end("v")) {
      in_v = false;
    } else if (in_cell && xml.start("is")) {
      in_is = !xml.empty();
    } else if (xml.end("is")) {
      in_is = false;
    } else if (in_is && xml.start("rPh")) {
      xml.skip();
    } else if (in_is && xml.start("t")) {
      in_t = !xml.empty();
    } else if (xml.end("t")) {
      in_t = false;
    } else if (xml.text()) {
      // The text of one value may come in several nodes, so it is appended.
      if (in_v) value += xml.value();
      if (in_t) inline_text += xml.value();
    } else if (in_cell && xml.end("c")) {
      in_cell = false;
      std::string shown;
      if (type == "s") {
        const size_t index = static_cast<size_t>(std::strtoul(value.c_str(), nullptr, 10));
        // An index past the list leaves the cell empty.
        if (index < book.strings.size()) shown = book.strings[index];
      } else if (type == "inlineStr") {
        shown = inline_text;
      } else if (type == "b") {
        shown = value == "1" ? "TRUE" : value.empty() ? "" : "FALSE";
      } else if (type == "str" || type == "e") {
        // The text result of a formula, or an error such as #DIV/0!, is stored as it is shown.
        shown = value;
      } else if (!value.empty()) {
        const size_t s = static_cast<size_t>(std::strtoul(style.c_str(), nullptr, 10));
        // Other values are numbers and take the format of the cell's style: 0.5 under "0%" becomes
        // 50%.
        shown = number_text(value, s < book.formats.size() ? book.formats[s] : "");
      }
      if (!builder.put(line, column, shown)) return false;
      ++column;
    }
  }
  return !xml_failed(xml, part, problem);
}

// ---- .ods ----------------------------------------------------------------

size_t repeat_of(const Xml& xml, const char* attribute) {
  // A missing, zero or negative count means one.
  const long n = std::atol(xml.attribute(attribute, kOdfTable).c_str());
  return n > 1 ? static_cast<size_t>(n) : 1;
}

bool read_ods(const Archive& zip, std::vector<std::vector<CsvCell>>* rows, std::string* problem) {
  std::string text;
  if (!read_part(zip, "content.xml", &text, problem)) return false;
  Xml xml(text);
  RowBuilder builder(rows, problem);
  long long line = 0;
  size_t column = 0;
  int tables = 0;
  // The cell being read: its paragraphs, and how often it repeats.
  std::string cell, value;
  int paragraphs = 0;
  size_t cell_repeat = 1, row_repeat = 1;
  bool in_cell = false, in_p = false;
  // Finishes the current cell, repeats included. An empty one only moves the column on, so the
  // long run of blank cells that may fill up a row neither costs anything nor trips the column
  // limit.
  auto end_cell = [&]() -> bool {
    if (!cell.empty()) {
      // Checked for the whole run beforehand, so a huge repeat count is refused before any copy is
      // made.
      if (column + cell_repeat > kMaxSheetColumns)
        return builder.fail("row " + std::to_string(line) + " has cells past column " +
                            std::to_string(kMaxSheetColumns));
      for (size_t i = 0; i < cell_repeat; ++i)
        if (!builder.put(static_cast<int>(line), column + i, cell)) return false;
    }
    column += cell_repeat;
    return true;
  };
  while (xml.next()) {
    if (xml.start("table") && !xml.empty()) {
      if (++tables > 1) break;  // the first sheet only
    } else if (tables != 1) {
      // Whatever stands before the first sheet is passed over.
      continue;
    } else if (xml.start("table-row")) {
      row_repeat = repeat_of(xml, "number-rows-repeated");
      ++line;
      column = 0;
      // A self-closing row has no end node, so its repeats are counted here: with the count at 4
      // after the step above and 3 repeats, the line ends at 6.
      if (xml.empty()) line += static_cast<long long>(row_repeat) - 1;
    } else if (xml.end("table-row") && xml.type() == XML_READER_TYPE_END_ELEMENT) {
      // A repeated row of cells is that many rows; a repeated empty row
      // (a sheet's last) only moves the count on.
      if (row_repeat > 1) {
        // The last built row belongs to this sheet row only if one of its cells had text;
        // otherwise it is an earlier row.
        const bool had_cells = !rows->empty() && rows->back().front().line == static_cast<int>(line);
        if (had_cells) {
          // A copy, because put() adds to `rows` and may move the row being read. Its empty cells
          // are ignored by put() and filled in again as gaps, and put()'s row limit ends an
          // overlong repeat.
          const std::vector<CsvCell> copy = rows->back();
          for (size_t i = 1; i < row_repeat; ++i) {
            ++line;
            for (size_t c = 0; c < copy.size(); ++c)
              if (!builder.put(static_cast<int>(line), c, copy[c].text)) return false;
          }
        } else {
          line += static_cast<long long>(row_repeat) - 1;
        }
      }
      if (line > 100000000) return builder.fail("the sheet has too many rows");
    } else if (xml.start("table-cell") || xml.start("covered-table-cell")) {
      cell.clear();
      paragraphs = 0;
      cell_repeat = repeat_of(xml, "number-columns-repeated");
      // Its value, for a cell written without the text it shows.
      value = xml.attribute("value", kOdfOffice);
      if (value.empty()) value = xml.attribute("date-value", kOdfOffice);
      if (value.empty()) value = xml.attribute("string-value", kOdfOffice);
      in_cell = !xml.empty();
      if (!in_cell) {
        // Without an end node the cell has to be finished here, and it has no paragraphs to prefer
        // over its value.
        cell = value;
        if (!end_cell()) return false;
      }
    } else if (in_cell && xml.start("annotation")) {
      xml.skip();  // a comment on the cell is not its text
    } else if (in_cell && xml.start("p")) {
      // Counts paragraphs instead of testing the text, so an empty first paragraph still gives its
      // line break.
      if (paragraphs++ > 0) cell += "\n";
      in_p = !xml.empty();
    } else if (in_p && xml.end("p") && xml.type() == XML_READER_TYPE_END_ELEMENT) {
      in_p = false;
    } else if (in_p && xml.start("s")) {
      // An s element stands for a run of spaces, c of them, or one when c is missing; the run is
      // capped at 1000.
      const long n = std::atol(xml.attribute("c", kOdfText).c_str());
      cell.append(n > 1 ? static_cast<size_t>(std::min<long>(n, 1000)) : 1, ' ');
    } else if (in_p && xml.start("tab")) {
      cell += '\t';
    } else if (in_p && xml.start("line-break")) {
      cell += '\n';
    } else if (in_p && xml.text()) {
      cell += xml.value();
    } else if (in_cell && (xml.end("table-cell") || xml.end("covered-table-cell")) &&
               xml.type() == XML_READER_TYPE_END_ELEMENT) {
      in_cell = false;
      // The paragraphs hold the text as shown, so the stored value serves only when there are
      // none. A cell with one empty paragraph stays empty.
      if (paragraphs == 0) cell = value;
      if (!end_cell()) return false;
    }
  }
  // After the break at a second sheet no failure is set, so the rest of the part goes unchecked.
  if (xml_failed(xml, "content.xml", problem)) return false;
  if (tables == 0) {
    *problem = "content.xml holds no sheet";
    return false;
  }
  return true;
}

}  // namespace

SheetFileKind sheet_file_kind(std::string_view bytes) {
  // The zip signature is tested first, so plain text such as CSV never reaches the archive
  // library.
  if (bytes.substr(0, 4) != std::string_view("PK\x03\x04", 4)) return SheetFileKind::kNone;
  Archive zip(bytes);
  if (!zip.open()) return SheetFileKind::kNone;
  if (zip.has("xl/workbook.xml")) return SheetFileKind::kXlsx;
  // An .ods file must also have its mimetype entry, since content.xml alone is too common a name
  // to go by.
  if (zip.has("content.xml") && zip.has("mimetype")) return SheetFileKind::kOds;
  return SheetFileKind::kNone;
}

bool read_sheet_file(std::string_view bytes, const std::string& file, std::vector<std::vector<CsvCell>>* rows,
                     std::vector<SourceError>* errors) {
  rows->clear();
  std::string problem;
  Archive zip(bytes);
  bool ok = false;
  if (!zip.open()) {
    problem = "the file is not a zip archive that a spreadsheet saves";
  } else if (zip.entries() < 0 || static_cast<size_t>(zip.entries()) > kMaxSheetEntries) {
    problem = "the archive holds more than " + std::to_string(kMaxSheetEntries) + " files; it was not read";
  } else if (zip.has("xl/workbook.xml")) {
    ok = read_xlsx(zip, rows, &problem);
  } else if (zip.has("content.xml")) {
    ok = read_ods(zip, rows, &problem);
  } else {
    problem = "the archive holds no workbook (.xlsx) and no spreadsheet (.ods)";
  }
  if (!ok) {
    rows->clear();
    errors->push_back({{file, 0}, problem});
  }
  return ok;
}

bool read_sheet_source(std::string_view bytes, const std::string& file, const CsvQuizOptions& options, Quiz* quiz,
                       std::vector<SourceError>* errors, std::vector<SourceError>* warnings) {
  SpreadsheetItems sheet;
  *quiz = Quiz{};
  // From here a spreadsheet and a CSV file take the same path: the items are gathered first, and
  // quiz_from_items then applies the options.
  if (!read_sheet_items(bytes, file, &sheet, errors)) return false;
  return quiz_from_items(sheet, file, options, quiz, errors, warnings);
}

bool read_sheet_items(std::string_view bytes, const std::string& file, SpreadsheetItems* out,
                      std::vector<SourceError>* errors) {
  // Everything not recognised as a spreadsheet is read as CSV, including a zip archive of another
  // kind, so any error then comes from the CSV reader.
  if (sheet_file_kind(bytes) == SheetFileKind::kNone) return read_csv_items(bytes, file, out, errors);
  *out = SpreadsheetItems{};
  std::vector<std::vector<CsvCell>> rows;
  if (!read_sheet_file(bytes, file, &rows, errors)) return false;
  items_from_rows(rows, file, out);
  return true;
}

}  // namespace quizrules
