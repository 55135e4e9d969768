/*
 * Reads the monotonic clock for measuring intervals, its zero being arbitrary, and the wall clock
 * for local time, which can jump when reset.
 */
#include "platform/console/local_clock.h"

#include <ctime>

namespace console {

int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int32_t local_time_of_day_seconds() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace console
