// The fuzz targets. Each takes one input and returns how many failures the
// code under test reported for it (the table kit's reports, a reader's
// errors); a broken promise aborts instead. libFuzzer calls them through
// libfuzzer_main.cpp; the test suite replays saved inputs through them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The input is a table file: opened, walked, every field read, a record
// rewritten and one appended.
int table_walk(const uint8_t* data, size_t size);

// Byte 0 picks a fixture table (index_tables order); the rest is an index
// file for it: opened, walked both ways, sought, checked, changed in place.
int index_walk(const uint8_t* data, size_t size);

// Byte 0 picks a field list; the text up to the first newline is a key
// expression, the rest is a record to evaluate it on.
int key_expression(const uint8_t* data, size_t size);

// The input is an introduction text file, read and laid out in the window.
int intro_layout(const uint8_t* data, size_t size);

// The input is a quiz source text.
int quiz_source(const uint8_t* data, size_t size);

// The input is a CSV quiz source.
int csv_source(const uint8_t* data, size_t size);

// Bytes 0..7 say where the terminal pauses; the rest is terminal input.
int key_decoder(const uint8_t* data, size_t size);

using Target = int (*)(const uint8_t* data, size_t size);

struct TargetInfo {
  const char* name;
  Target run;
};

inline constexpr TargetInfo kTargets[] = {
    {"table_walk", table_walk},     {"index_walk", index_walk},   {"key_expression", key_expression},
    {"intro_layout", intro_layout}, {"quiz_source", quiz_source}, {"csv_source", csv_source},
    {"key_decoder", key_decoder},
};

// The fixture tables that index_walk pairs with its index, by byte 0
// modulo their count.
inline constexpr const char* kIndexTables[] = {
    "GW.DBF",      "QUIZA1.DBF",   "QUIZA4.DBF",   "GWSTUDY.DBF",  "EMPTY.DBF",
    "NUMKEY.DBF",  "WIDEKEY.DBF",  "REPLACED.DBF", "FREELIST.DBF", "DELREIDX.DBF",
};

}  // namespace fuzz
