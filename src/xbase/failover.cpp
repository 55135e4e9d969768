/*
 * Turns a setting in whole seconds into extra milliseconds, which lengthen the ordinary wait for a
 * folder lock.
 */
#include "xbase/failover.h"

#include <atomic>
#include <cstdlib>

#include "xbase/folder_lock.h"

namespace xbase {

namespace {
std::atomic<int> failover_for_tests{-1};
}  // namespace

int failover_ms_of(const char* setting) {
  if (setting == nullptr || *setting == '\0') return 0;
  int seconds = 0;
  for (const char* p = setting; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    seconds = seconds * 10 + (*p - '0');
    // Checked at each digit, so a long run of digits ends here early; the answer is then 0, not
    // the limit.
    if (seconds > kMostFailoverSeconds) return 0;
  }
  return seconds * 1000;
}

int failover_ms() {
  const int set = failover_for_tests.load();
  if (set >= 0) return set;
  // Read once per process, so later changes of the variable go unseen.
  static const int from_environment = failover_ms_of(std::getenv(kFailoverVariable));
  return from_environment;
}

void set_failover_ms_for_tests(int ms) { failover_for_tests.store(ms); }

int folder_lock_wait_ms() { return kFolderLockWaitMs + failover_ms(); }

}  // namespace xbase
