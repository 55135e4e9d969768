// The machine's clocks as the consoles read them.
#pragma once

#include <cstdint>

namespace console {

// Milliseconds of a clock that never goes back.
int64_t monotonic_ms();
// Seconds since midnight, local time.
int32_t local_time_of_day_seconds();

}  // namespace console
