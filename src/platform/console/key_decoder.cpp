#include "platform/console/key_decoder.h"

#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "platform/text/cp437.h"

namespace console {

namespace {

// Extended codes that terminals send but keys.h does not name.
constexpr int kKeyF3 = 0x3D00;
constexpr int kKeyF4 = 0x3E00;
constexpr int kKeyF5 = 0x3F00;
constexpr int kKeyF6 = 0x4000;
constexpr int kKeyF7 = 0x4100;
constexpr int kKeyF8 = 0x4200;
constexpr int kKeyF9 = 0x4300;
constexpr int kKeyF10 = 0x4400;
constexpr int kKeyF11 = 0x8500;
constexpr int kKeyF12 = 0x8600;
constexpr int kKeyCtrlLeft = 0x7300;
constexpr int kKeyCtrlRight = 0x7400;
constexpr int kKeyCtrlPgDn = 0x7600;
constexpr int kKeyCtrlPgUp = 0x8400;
constexpr int kKeyCtrlUp = 0x8D00;
constexpr int kKeyCtrlDown = 0x9100;

// The key that Ctrl with `key` gives on a PC keyboard; other keys stay.
int with_ctrl(int key) {
  switch (key) {
    case kKeyHome: return kKeyCtrlHome;
    case kKeyEnd: return kKeyCtrlEnd;
    case kKeyLeft: return kKeyCtrlLeft;
    case kKeyRight: return kKeyCtrlRight;
    case kKeyPgUp: return kKeyCtrlPgUp;
    case kKeyPgDn: return kKeyCtrlPgDn;
    case kKeyUp: return kKeyCtrlUp;
    case kKeyDown: return kKeyCtrlDown;
    default: return key;
  }
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
bool has_ctrl(int modifier) { return modifier > 1 && ((modifier - 1) & 4) != 0; }

int tilde_key(int n) {
  switch (n) {
    case 1: case 7: return kKeyHome;
    case 2: return kKeyIns;
    case 3: return kKeyDel;
    case 4: case 8: return kKeyEnd;
    case 5: return kKeyPgUp;
    case 6: return kKeyPgDn;
    case 11: return kKeyF1;
    case 12: return kKeyF2;
    case 13: return kKeyF3;
    case 14: return kKeyF4;
    case 15: return kKeyF5;
    case 17: return kKeyF6;
    case 18: return kKeyF7;
    case 19: return kKeyF8;
    case 20: return kKeyF9;
    case 21: return kKeyF10;
    case 23: return kKeyF11;
    case 24: return kKeyF12;
    default: return KeyDecoder::kNoKey;  // 200/201 paste brackets and the rest
  }
}

// The final letter of a cursor or function key, in CSI and SS3 forms.
int letter_key(int final_byte) {
  switch (final_byte) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    case 'P': return kKeyF1;
    case 'Q': return kKeyF2;
    case 'R': return kKeyF3;
    case 'S': return kKeyF4;
    default: return KeyDecoder::kNoKey;
  }
}

std::vector<int> parameters(const std::string& p) {
  std::vector<int> out(1, 0);
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      // No key has a number this long; a flood of digits must not overflow.
      if (out.back() < 100000) out.back() = out.back() * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      out.push_back(0);
    }
  }
  return out;
}

// xterm's SGR mouse report, ESC [ < button ; column ; row M (pressed) or m
// (released), counted from 1: a press of the first button, without motion
// or the wheel, on a cell of the screen is a point there; every other report
// is nothing.
int sgr_mouse(const std::string& params, int final_byte) {
  const std::vector<int> p = parameters(params.substr(1));
  if (final_byte != 'M' || p.size() != 3) return KeyDecoder::kNoKey;
  constexpr int kButtonBits = 3;
  constexpr int kMotion = 32;
  constexpr int kWheelOrMore = 64 | 128;
  const int button = p[0];
  if ((button & kButtonBits) != 0 || (button & (kMotion | kWheelOrMore)) != 0) return KeyDecoder::kNoKey;
  const int column = p[1] - 1;
  const int row = p[2] - 1;
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return KeyDecoder::kNoKey;
  return point_code(row, column);
}

}  // namespace

int KeyDecoder::byte(ByteSource& in, int timeout_ms) {
  if (!pending_.empty()) {
    const int b = pending_.front();
    pending_.pop_front();
    return b;
  }
  return in.next_byte(timeout_ms);
}

int KeyDecoder::next(ByteSource& in, int first_timeout_ms) {
  const int b = byte(in, first_timeout_ms);
  if (b == ByteSource::kTimedOut) return kTimedOut;
  if (b == ByteSource::kEnded) return kEnded;
  if (b == 27) return escape(in);
  if (b == 127) return kKeyBackspace;
  if (b == 0) return kNoKey;  // Ctrl-@ has no code of its own here
  if (b < 0x80) return b;
  return utf8(in, b);
}

int KeyDecoder::escape(ByteSource& in) {
  const int b = byte(in, escape_delay_ms_);
  if (b == '[') return csi(in);
  if (b == 'O') return ss3(in);
  if (b >= 0) unread(b);  // ESC and a byte that starts no sequence: Esc, then that byte
  return kKeyEsc;
}

int KeyDecoder::csi(ByteSource& in) {
  int b = byte(in, escape_delay_ms_);
  if (b < 0) {
    unread('[');  // ESC and '[' alone, typed as two keys
    return kKeyEsc;
  }
  if (b == '[') {  // the Linux console's F1 to F5: ESC [ [ A .. E
    const int f = byte(in, sequence_timeout_ms_);
    if (f >= 'A' && f <= 'E') return kKeyF1 + (f - 'A') * 0x100;
    if (f >= 0) unread(f);
    return kNoKey;
  }
  std::string params;
  bool private_marker = false;
  while (b >= 0x20 && b <= 0x3F) {  // parameter and intermediate bytes
    if (b == '<' || b == '=' || b == '>' || b == '?') private_marker = true;
    params += static_cast<char>(b);
    b = byte(in, sequence_timeout_ms_);
  }
  if (b < 0x40 || b > 0x7E) {  // cut short or broken: drop what came
    if (b >= 0) unread(b);
    return kNoKey;
  }
  if (b == 'M' && params.empty()) {  // an old-style mouse report: three more bytes
    for (int i = 0; i < 3; ++i) byte(in, sequence_timeout_ms_);
    return kNoKey;
  }
  if (!params.empty() && params[0] == '<' && (b == 'M' || b == 'm')) return sgr_mouse(params, b);
  if (private_marker) return kNoKey;  // other mouse reports, answers to queries
  const std::vector<int> p = parameters(params);
  const int modifier = p.size() > 1 ? p[1] : 0;
  int key = kNoKey;
  if (b == '~' || b == '^') {
    key = tilde_key(p[0]);
    if (key != kNoKey && (has_ctrl(modifier) || b == '^')) key = with_ctrl(key);
    return key;
  }
  if (b == 'Z') return kKeyShiftTab;
  key = letter_key(b);
  if (key != kNoKey && has_ctrl(modifier)) key = with_ctrl(key);
  return key;
}

int KeyDecoder::ss3(ByteSource& in) {
  int b = byte(in, escape_delay_ms_);
  if (b < 0) {
    unread('O');
    return kKeyEsc;
  }
  std::string params;
  while (b >= '0' && b <= ';') {
    params += static_cast<char>(b);
    b = byte(in, sequence_timeout_ms_);
  }
  if (b < 0x40 || b > 0x7E) {
    if (b >= 0) unread(b);
    return kNoKey;
  }
  const std::vector<int> p = parameters(params);
  const int modifier = p.size() > 1 ? p[1] : p[0];
  if (b == 'M') return kKeyEnter;                    // keypad Enter
  if (b >= 'p' && b <= 'y') return '0' + (b - 'p');  // keypad digits
  switch (b) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: break;
  }
  int key = letter_key(b);
  if (key != kNoKey && has_ctrl(modifier)) key = with_ctrl(key);
  return key;
}

int KeyDecoder::utf8(ByteSource& in, int lead) {
  std::string bytes(1, static_cast<char>(lead));
  for (;;) {
    size_t used = 0;
    const auto cp = text::decode_utf8(bytes, used);
    if (cp) {
      const auto code = text::cp437_from_unicode(*cp);
      // Only what code page 437 has from 128 up; a picture glyph of the
      // control range never becomes a control key.
      if (code && *code >= 0x80) return *code;
      return kNoKey;
    }
    if (used > 0) {  // malformed: keep any byte after the bad sequence
      for (size_t i = bytes.size(); i-- > used;) unread(static_cast<uint8_t>(bytes[i]));
      return kNoKey;
    }
    const int b = byte(in, sequence_timeout_ms_);
    if (b < 0) return kNoKey;
    bytes += static_cast<char>(b);
  }
}

}  // namespace console
