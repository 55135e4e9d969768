// Data files come from DOS disks, so their names may be in any case. These
// helpers find an existing file whatever the case of its last component and
// name new files in upper case.
#pragma once

#include <string>

#include "xbase/file_system.h"

namespace xbase {

// Splits at the last '/': the folder (with its slash, possibly empty) and the
// last component.
void split_path(const std::string& path, std::string* folder, std::string* name);

// Byte-wise equality with ASCII letters compared in either case.
bool equal_no_case(const std::string& a, const std::string& b);

// The path with extension appended when its last component has none
// (extension given with its dot, e.g. ".DBF").
std::string with_default_extension(const std::string& path, const char* extension);

// The path with its last component upper-cased (the folder untouched).
std::string upper_case_last_component(const std::string& path);

// The one rule for the name of a file the kit or the tools write, whether
// they replace it by rename, make it anew or rebuild it: the exact name of
// the existing file (resolve_file_name, any case), else, for a file that
// does not exist yet, the path with its last component upper-cased.
std::string name_for_writing(const std::string& path, FileSystem& fs);

// The real path of an existing file (the path itself when none), so that two
// spellings of one file are known as one.
std::string real_path_of(const std::string& path);

}  // namespace xbase
