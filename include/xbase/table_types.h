// Plain values shared by the kit's interface and its table layer.
#pragma once

#include <string>

namespace xbase {

// A field of a table to be created.
struct FieldSpec {
  std::string name;  // up to 10 characters, upper-cased by table_create
  char type;         // 'C', 'N', 'L', 'D' or 'M'
  int width;
  int decimals;
};

// The date in a table header.
struct DbfDate {
  int year = 2000;  // full year
  int month = 1;
  int day = 1;
};

}  // namespace xbase
