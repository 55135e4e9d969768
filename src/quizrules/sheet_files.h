// Spreadsheet files as they are saved (.xlsx, .ods): the cells of the first
// sheet, as the spreadsheet shows them, in rows. The files are zip archives
// of XML, read with libzip and libxml2 within limits that a hostile file
// cannot get past:
//   - at most kMaxSheetEntries files in the archive;
//   - each XML part read at most kMaxSheetPart bytes once unpacked (a zip
//     bomb stops there);
//   - no document type declarations: entities are never defined, expanded
//     or fetched, and nothing is loaded from the network;
//   - at most kMaxSheetRows rows that hold cells, kMaxSheetColumns columns
//     and kMaxSheetStrings shared strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quizrules/csv_source.h"
#include "quizrules/quiz_limits.h"

namespace quizrules {

inline constexpr size_t kMaxSheetEntries = 1000;
inline constexpr size_t kMaxSheetPart = 16 * 1024 * 1024;
inline constexpr size_t kMaxSheetRows = kMaxItems + 1;  // the items and a row of column names
inline constexpr size_t kMaxSheetColumns = 2 + kMaxClues + 8;
inline constexpr size_t kMaxSheetStrings = 200000;

enum class SheetFileKind { kNone, kXlsx, kOds };

// What a file's bytes are: a zip archive holding a workbook or an
// OpenDocument spreadsheet, or neither.
SheetFileKind sheet_file_kind(std::string_view bytes);

// The first sheet's rows; a cell's line is its row's number in the sheet.
// Numbers and dates come as their shown text (see doc/workshop.md for the
// number formats read), merged cells as the first cell's text and empty
// others, a cell of several paragraphs with line breaks.
bool read_sheet_file(std::string_view bytes, const std::string& file, std::vector<std::vector<CsvCell>>* rows,
                     std::vector<SourceError>* errors);

// A spreadsheet file or CSV text to items, whichever the bytes are.
bool read_sheet_items(std::string_view bytes, const std::string& file, SpreadsheetItems* out,
                      std::vector<SourceError>* errors);

// The same into a checked quiz (quiz_from_items): what `gridwit-quiz add`
// makes of a spreadsheet source.
bool read_sheet_source(std::string_view bytes, const std::string& file, const CsvQuizOptions& options, Quiz* quiz,
                       std::vector<SourceError>* errors, std::vector<SourceError>* warnings);

}  // namespace quizrules
