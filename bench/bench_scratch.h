// The scratch folder of a benchmark program: under TMPDIR (/tmp when
// unset), made at the first call, removed with its contents at exit.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

namespace detail {
// A plain array, which outlives the exit handler.
inline char scratch_dir[4096];
inline void remove_scratch() {
  const std::string cmd = std::string("rm -rf '") + scratch_dir + "'";
  if (std::system(cmd.c_str()) != 0) std::perror("rm");
}
}  // namespace detail

// The folder's path; the program ends when it cannot be made.
inline std::string scratch(const char* name) {
  static const bool made = [name] {
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(detail::scratch_dir, sizeof detail::scratch_dir, "%s/%s-XXXXXX",
                  tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", name);
    if (::mkdtemp(detail::scratch_dir) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    std::atexit(detail::remove_scratch);
    return true;
  }();
  (void)made;
  return detail::scratch_dir;
}

}  // namespace bench
