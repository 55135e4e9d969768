// Terminal input from anywhere: escape sequences whole, cut short or broken,
// UTF-8 good and bad, with the terminal pausing between any two bytes. Every
// key is a code the game knows the form of, and the decoder always moves on.
#include <cstring>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "platform/console/key_decoder.h"
#include "platform/console/keys.h"

namespace fuzz {

namespace {

// The input bytes, with a pause (a timed-out wait) before byte i when bit
// i % 64 of the mask is set.
class ScriptedBytes : public console::ByteSource {
 public:
  ScriptedBytes(const uint8_t* data, size_t size, uint64_t pauses) : data_(data), size_(size), pauses_(pauses) {}

  int next_byte(int) override {
    if (at_ >= size_) return kEnded;
    if (!paused_ && ((pauses_ >> (at_ % 64)) & 1) != 0) {
      paused_ = true;
      return kTimedOut;
    }
    paused_ = false;
    return data_[at_++];
  }
  size_t consumed() const { return at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  uint64_t pauses_;
  size_t at_ = 0;
  bool paused_ = false;
};

bool known_form(int key) {
  if (key == console::KeyDecoder::kNoKey || key == console::KeyDecoder::kEnded ||
      key == console::KeyDecoder::kTimedOut)
    return true;
  if (key >= 1 && key <= 0xFF) return true;                       // a character
  if (console::is_point(key)) return true;                        // a click on a cell of the screen
  return (key & 0xFF) == 0 && (key >> 8) >= 1 && (key >> 8) <= 0xFF;  // an extended key
}

}  // namespace

int key_decoder(const uint8_t* data, size_t size) {
  uint64_t pauses = 0;
  const size_t head = size < 8 ? size : 8;
  std::memcpy(&pauses, data, head);
  ScriptedBytes in(data + head, size - head, pauses);
  console::KeyDecoder decoder;
  int keys = 0;
  // Each call takes at least one byte or gives a pause: a bound on the calls.
  const size_t limit = 4 * (size + 4);
  for (size_t calls = 0;; ++calls) {
    FUZZ_CHECK(calls < limit);
    const int key = decoder.next(in, calls % 2 == 0 ? 0 : 30);
    FUZZ_CHECK(known_form(key));
    if (key == console::KeyDecoder::kEnded && !decoder.has_pending()) break;
    if (key > 0) ++keys;
  }
  FUZZ_CHECK(in.consumed() == size - head);
  return keys;
}

}  // namespace fuzz
