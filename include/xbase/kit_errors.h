// The table kit's error numbers and their texts, in one place. The reporter
// receives the number, the text and detail lines (file name, "Record: n").
#pragma once

namespace xbase {

enum KitErrorNumber : int {
  kErrorNone = 0,
  kErrorOpen = 1,            // a file cannot be opened
  kErrorRead = 2,            // a read failed or a record lies outside the table
  kErrorWrite = 3,           // a write, flush or rename failed; a read-only file
  kErrorCreate = 4,          // a new file cannot be made; a bad field list
  kErrorNotTable = 10,       // the header is not a dBASE III header
  kErrorCorruptTable = 11,   // the header does not fit the file
  kErrorUnsupportedTable = 12,  // another xBase program's table format
  kErrorNotIndex = 20,       // the header is not an NTX header
  kErrorCorruptIndex = 21,   // a page or entry of the tree is unsound
  kErrorBadExpression = 30,  // a key expression the kit cannot evaluate
  kErrorNoField = 31,        // a field name the selected table lacks
  kErrorBadHandle = 40,      // no table selected, or a handle not open
  kErrorNoIndex = 41,        // a seek on a table without an index
  kErrorMemory = 50,         // an allocation failed
};

// The text shown with an error number ("" for numbers the kit never uses).
inline const char* kit_error_text(int number) {
  switch (number) {
    case kErrorOpen: return "Open error";
    case kErrorRead: return "Read error";
    case kErrorWrite: return "Write error";
    case kErrorCreate: return "Create error";
    case kErrorNotTable: return "Not a database file";
    case kErrorCorruptTable: return "Database file damaged";
    case kErrorUnsupportedTable: return "Table format not supported";
    case kErrorNotIndex: return "Not an index file";
    case kErrorCorruptIndex: return "Index file damaged";
    case kErrorBadExpression: return "Key expression not understood";
    case kErrorNoField: return "Field not found";
    case kErrorBadHandle: return "No table in use";
    case kErrorNoIndex: return "Table has no index";
    case kErrorMemory: return "Not enough memory";
    default: return "";
  }
}

}  // namespace xbase
