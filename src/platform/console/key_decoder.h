// Terminal input bytes to the program's key codes (keys.h). The decoder
// reads from a ByteSource so tests can feed it strings; the terminal console
// feeds it the terminal's file descriptor.
#pragma once

#include <deque>

namespace console {

class ByteSource {
 public:
  static constexpr int kTimedOut = -1;  // no byte came within the wait
  static constexpr int kEnded = -2;     // the input is gone for good

  virtual ~ByteSource() = default;
  // The next byte (0 to 255), waiting at most `timeout_ms` (0: do not wait).
  virtual int next_byte(int timeout_ms) = 0;
};

class KeyDecoder {
 public:
  static constexpr int kNoKey = -1;     // bytes that make no key: mouse, focus, resize reports...
  static constexpr int kEnded = -2;     // end of input
  static constexpr int kTimedOut = -3;  // no byte within the first wait

  // `escape_delay_ms`: how long a lone ESC waits for the rest of a sequence;
  // `sequence_timeout_ms`: how long each further byte of a sequence begun
  // may take.
  explicit KeyDecoder(int escape_delay_ms = 50, int sequence_timeout_ms = 500)
      : escape_delay_ms_(escape_delay_ms), sequence_timeout_ms_(sequence_timeout_ms) {}

  // Reads the bytes of one key; `first_timeout_ms` bounds the wait for the
  // first byte only, so a sequence is always read whole.
  int next(ByteSource& in, int first_timeout_ms);
  // True when bytes read ahead wait for the next call.
  bool has_pending() const { return !pending_.empty(); }

 private:
  int byte(ByteSource& in, int timeout_ms);
  void unread(int b) { pending_.push_front(b); }
  int escape(ByteSource& in);
  int csi(ByteSource& in);
  int ss3(ByteSource& in);
  int utf8(ByteSource& in, int lead);

  int escape_delay_ms_;
  int sequence_timeout_ms_;
  std::deque<int> pending_;  // bytes read ahead that belong to the next key
};

}  // namespace console
