/*
 * Closes descriptors in three ways, each tried only when the one before it reports failure. All of
 * them work from a Kept, a fixed array on the stack, so none needs the heap. A way that fails
 * after closing some numbers leaves the rest to the next, which starts over with the same kept
 * numbers.
 */
#include "web/game/inherited_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace web {

namespace {

// The kept descriptors above 2, sorted, without repeats.
struct Kept {
  int fds[kMostKeptDescriptors] = {};
  size_t count = 0;

  Kept(const int* keep, size_t n) {
    for (size_t i = 0; i < n && count < kMostKeptDescriptors; ++i) {
      const int fd = keep[i];
      if (fd <= 2 || has(fd)) continue;
      size_t at = count++;
      // Inserting in place keeps the array ascending, which close_range_between relies on to find
      // the gaps.
      while (at > 0 && fds[at - 1] > fd) {
        fds[at] = fds[at - 1];
        --at;
      }
      fds[at] = fd;
    }
  }
  bool has(int fd) const {
    if (fd <= 2) return true;
    for (size_t i = 0; i < count; ++i)
      if (fds[i] == fd) return true;
    return false;
  }
};

// Closes the gaps around the kept numbers: with 4 and 7 kept it closes 3 to 3, 5 to 6, and 8 to
// INT_MAX. Neighbouring kept numbers have no gap between them and need no call.
bool close_range_between(const Kept& kept) {
  unsigned from = 3;
  for (size_t i = 0; i < kept.count; ++i) {
    const unsigned fd = static_cast<unsigned>(kept.fds[i]);
    if (fd > from && syscall(SYS_close_range, from, fd - 1, 0U) != 0) return false;
    from = fd + 1;
  }
  return syscall(SYS_close_range, from, static_cast<unsigned>(INT_MAX), 0U) == 0;
}

struct LinuxDirent {
  unsigned long long ino;
  long long off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

int number_of(const char* name) {
  if (*name == '\0') return -1;
  long n = 0;
  for (const char* c = name; *c != '\0'; ++c) {
    // The entries "." and ".." end here too, as -1, which the caller skips.
    if (*c < '0' || *c > '9' || n > INT_MAX / 10) return -1;
    n = n * 10 + (*c - '0');
  }
  return n > INT_MAX ? -1 : static_cast<int>(n);
}

}  // namespace

bool close_listed_descriptors(const int* keep, size_t count) {
  const Kept kept(keep, count);
  const int dir = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir < 0) return false;
  // Closing changes the listing: read it again from the start until a
  // whole pass finds nothing left to close.
  for (bool closed = true; closed;) {
    closed = false;
    if (lseek(dir, 0, SEEK_SET) != 0) break;
    alignas(LinuxDirent) char buffer[4096];
    for (;;) {
      const long n = syscall(SYS_getdents64, dir, buffer, sizeof(buffer));
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
        at += entry->reclen;
        const int fd = number_of(entry->name);
        // The listing's own descriptor appears in the listing and must stay open until the last
        // pass is over.
        if (fd < 0 || fd == dir || kept.has(fd)) continue;
        close(fd);
        closed = true;
      }
    }
  }
  close(dir);
  return true;
}

void close_descriptors_up_to_limit(const int* keep, size_t count) {
  const Kept kept(keep, count);
  rlimit r{};
  rlim_t limit = 1024;
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY) limit = r.rlim_cur;
  // Keeps the int counter below from overflowing when the limit is huge.
  if (limit > static_cast<rlim_t>(INT_MAX)) limit = static_cast<rlim_t>(INT_MAX);
  for (int fd = 3; static_cast<rlim_t>(fd) < limit; ++fd)
    if (!kept.has(fd)) close(fd);
}

void close_inherited_descriptors(const int* keep, size_t count) {
  if (close_range_between(Kept(keep, count))) return;
  if (close_listed_descriptors(keep, count)) return;
  close_descriptors_up_to_limit(keep, count);
}

}  // namespace web
