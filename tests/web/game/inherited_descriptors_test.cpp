/*
 * Checks, in a forked child, that closing inherited descriptors spares a list of kept numbers and
 * the standard three, whichever way it is done. open_after opens descriptors at known numbers,
 * runs one way, and sends the numbers still open back through a pipe; the test then reads that
 * text. The fork matters because the closing, the lowered limit and the seccomp filter would
 * otherwise hit the test runner itself.
 */
#include "web/game/inherited_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace web {
namespace {

// Makes close_range fail with EPERM from now on, as a sandbox's filter does.
bool refuse_close_range() {
  // The filter loads the call's number and compares it: a match falls through to the EPERM return,
  // anything else skips one instruction to the allow. An installed filter cannot be taken off, so
  // this belongs in a process about to exit.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  // Without this the kernel turns down a filter from an unprivileged process.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return false;
  // The probe range lies above 301, so it closes none of the numbers open_after picks even if the
  // filter did not hold.
  return syscall(SYS_close_range, 400U, 401U, 0U) != 0 && errno == EPERM;
}

enum class Way { kCloseRange, kCloseRangeRefused, kListed, kUpToLimit };

// In a child: descriptors open at 3..5 (the pipe and one more), 10, 64, 300
// and 301; 10 and 301 are kept (with the report's pipe). The child reports
// each descriptor of 3..399 still open, as text.
std::string open_after(Way way) {
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    const int extra = open("/dev/null", O_RDONLY);
    for (int fd : {10, 64, 300, 301}) dup2(extra, fd);
    // Lowered after the dup2 calls and still above 301, so the walk up to the limit is short yet
    // reaches that last descriptor.
    rlimit r{512, 512};
    setrlimit(RLIMIT_NOFILE, &r);
    // Out of order, with a -1 and with 10 twice: the closing code has to cope with such a list.
    const int keep[] = {report[1], 10, 301, -1, 10};
    switch (way) {
      case Way::kCloseRange:
        close_inherited_descriptors(keep, std::size(keep));
        break;
      case Way::kCloseRangeRefused:
        if (!refuse_close_range()) _exit(3);
        close_inherited_descriptors(keep, std::size(keep));
        break;
      case Way::kListed:
        if (!close_listed_descriptors(keep, std::size(keep))) _exit(4);
        break;
      case Way::kUpToLimit:
        close_descriptors_up_to_limit(keep, std::size(keep));
        break;
    }
    std::string open_ones;
    for (int fd = 0; fd < 400; ++fd)
      if (fcntl(fd, F_GETFD) != -1) open_ones += (fd == report[1] ? std::string("R") : std::to_string(fd)) + " ";
    if (write(report[1], open_ones.data(), open_ones.size()) < 0) _exit(5);
    _exit(0);
  }
  // The parent's own write end has to go, or read would keep waiting instead of seeing the end
  // when the child exits.
  close(report[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof(buffer))) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + std::to_string(status);
  return out;
}

TEST(InheritedDescriptorsTest, OnlyTheKeptOnesAndStandardOnesStayOpenWhicheverWayTheyAreClosed) {
  const std::vector<std::pair<Way, const char*>> ways = {{Way::kCloseRange, "close_range"},
                                                         {Way::kCloseRangeRefused, "close_range refused"},
                                                         {Way::kListed, "/proc/self/fd"},
                                                         {Way::kUpToLimit, "up to the open-file limit"}};
  for (const auto& [way, name] : ways) {
    const std::string open_ones = open_after(way);
    // Standard input, output and error are the test runner's; the report
    // pipe's number depends on what the runner had open.
    EXPECT_NE(open_ones.find("R "), std::string::npos) << name << ": " << open_ones;
    EXPECT_NE(open_ones.find(" 10 "), std::string::npos) << name << ": " << open_ones;
    EXPECT_NE(open_ones.find(" 301 "), std::string::npos) << name << ": " << open_ones;
    EXPECT_EQ(open_ones.find(" 64 "), std::string::npos) << name << ": " << open_ones;
    EXPECT_EQ(open_ones.find(" 300 "), std::string::npos) << name << ": " << open_ones;
    // Counts strays at numbers the test did not pick: "0 1 2 R 10 301 " gives 0, and a 5 left open
    // would give 1.
    int others = 0;
    for (size_t at = 0; at < open_ones.size();) {
      const size_t space = open_ones.find(' ', at);
      const std::string one = open_ones.substr(at, space - at);
      at = space + 1;
      if (one != "R" && one != "10" && one != "301" && std::stoi(one) > 2) ++others;
    }
    EXPECT_EQ(others, 0) << name << ": " << open_ones;
  }
}

}  // namespace
}  // namespace web
