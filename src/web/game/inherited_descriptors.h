// Closing what a new process inherited: every file descriptor but the few it
// keeps (and standard input, output and error). close_range does it in one
// call where the kernel allows it; where it is refused (an old kernel, a
// sandbox's system-call filter) the descriptors listed in /proc/self/fd are
// closed one by one, and without /proc every number up to the open-file
// limit. Safe between fork and exec of a process with threads: nothing here
// takes a lock or allocates.
#pragma once

#include <cstddef>

namespace web {

inline constexpr size_t kMostKeptDescriptors = 8;

// Closes every descriptor above 2 that is not among `keep` (negative
// numbers are ignored; at most kMostKeptDescriptors of them).
void close_inherited_descriptors(const int* keep, size_t count);

// The two ways after close_range, for the tests: by the list in
// /proc/self/fd (false when it cannot be read), and by number up to the
// open-file limit.
bool close_listed_descriptors(const int* keep, size_t count);
void close_descriptors_up_to_limit(const int* keep, size_t count);

}  // namespace web
