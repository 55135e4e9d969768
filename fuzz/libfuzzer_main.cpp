// The libFuzzer entry of one target; FUZZ_TARGET names its function.
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)fuzz::FUZZ_TARGET(data, size);
  return 0;
}
