// The program's pseudo-random generator: values 0 to 32767, seedable, the
// same sequence at every start until it is seeded.
#pragma once

#include <cstdint>

namespace console {

class Random {
 public:
  void seed(uint32_t seed) { state_ = seed; }
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_ = 1;
};

}  // namespace console
