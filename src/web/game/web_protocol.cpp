/*
 * Turns what the game shows, sounds and prints into byte strings led by a one-byte code, and
 * checks the page's messages on their way in. No state is kept here: the caller remembers the grid
 * the page last got and passes it as `before`, so a frame is right only on a page that drew the
 * earlier ones. Numbers of more than one byte travel low byte first.
 */
#include "web/game/web_protocol.h"

#include <algorithm>

#include "platform/console/keys.h"
#include "web/game/wire_codes.h"

namespace console {

namespace {

using namespace wire;

// Values out of range are clamped, not wrapped: -5 goes as 0 and 70000 as 65535. 880 (0x370) goes
// as the bytes 0x70, 0x03.
void put_u16(std::string& out, int value) {
  const int v = std::clamp(value, 0, 0xFFFF);
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// One unchanged cell between two changed ones costs two bytes inside a run
// and three as a new run's header, so runs are joined across single cells.
constexpr int kLongestJoinedGap = 1;

// Appends the row's runs, each as row, first column, length and then two bytes per cell. With
// `before` null every cell differs, so the row becomes a single run of kColumns cells.
void encode_row(std::string& out, int row, const CellGrid* before, const CellGrid& now) {
  const auto& cells = now.cells[row];
  auto differs = [&](int c) { return before == nullptr || before->cells[row][c] != cells[c]; };
  int c = 0;
  while (c < kColumns) {
    if (!differs(c)) {
      ++c;
      continue;
    }
    int end = c + 1;  // one past the last changed cell of the run
    // Changes in columns 3 and 5 make one run of three cells: at 4 the gap is still 0, and 5 moves
    // `end` to 6. With 3 and 6 the gap reaches 1 at column 5, so the run ends after column 3 and
    // another starts at 6.
    for (int probe = end; probe < kColumns; ++probe) {
      if (differs(probe)) {
        end = probe + 1;
      } else if (probe - end >= kLongestJoinedGap) {
        break;
      }
    }
    out += static_cast<char>(row);
    out += static_cast<char>(c);
    out += static_cast<char>(end - c);
    for (int k = c; k < end; ++k) {
      out += static_cast<char>(cells[k].ch);
      out += static_cast<char>(cells[k].attr);
    }
    c = end;
  }
}

bool same_cursor(const CellGrid& a, const CellGrid& b) {
  return cursor_shape_code(a) == cursor_shape_code(b) && a.cursor_row == b.cursor_row &&
         a.cursor_column == b.cursor_column;
}

}  // namespace

// 0x41 and 0x4800 pass; 0x4801 does not, as both of its bytes are set.
bool is_game_key_code(int code) {
  if (code <= 0 || code > 0xFFFF) return false;
  return code < 0x100 || (code & 0xFF) == 0;
}

PageMessage parse_page_message(std::string_view bytes) {
  // `m` starts as kBad, so a wrong length, code or range just falls through. Each branch tests the
  // size before it reads a byte, so an empty message is fine too.
  PageMessage m;
  if (bytes.size() == 2 && bytes[0] == kStart && (bytes[1] == 0 || bytes[1] == 1)) {
    m.kind = PageMessage::Kind::kStart;
    m.colour = bytes[1] == 1;
  } else if (bytes.size() == 1 && bytes[0] == kPing) {
    m.kind = PageMessage::Kind::kPing;
  } else if (bytes.size() == 3 && bytes[0] == kPoint) {
    // Where char is signed, a byte from 0x80 up would turn negative without the cast and pass the
    // upper bound check.
    const int row = static_cast<uint8_t>(bytes[1]);
    const int column = static_cast<uint8_t>(bytes[2]);
    if (row < kRows && column < kColumns) {
      m.kind = PageMessage::Kind::kKey;
      m.key = point_code(row, column);
    }
  } else if (bytes.size() == 3 && bytes[0] == kKey) {
    const int code = static_cast<uint8_t>(bytes[1]) | (static_cast<uint8_t>(bytes[2]) << 8);
    if (is_game_key_code(code)) {
      m.kind = PageMessage::Kind::kKey;
      m.key = code;
    }
  }
  return m;
}

// A cursor outside the grid counts as hidden, so encode_frame writes a position only when it is on
// the screen.
uint8_t cursor_shape_code(const CellGrid& grid) {
  if (grid.cursor_hidden || grid.cursor_row < 0 || grid.cursor_row >= kRows || grid.cursor_column < 0 ||
      grid.cursor_column >= kColumns) {
    return 0;
  }
  return grid.cursor_shape == CursorShape::kHalfBlock ? 2 : 1;
}

std::string encode_frame(const CellGrid* before, const CellGrid& now) {
  std::string out(1, kFrame);
  const uint8_t shape = cursor_shape_code(now);
  out += static_cast<char>(shape ? now.cursor_row : 0);
  out += static_cast<char>(shape ? now.cursor_column : 0);
  out += static_cast<char>(shape);
  const size_t header = out.size();
  for (int row = 0; row < kRows; ++row) encode_row(out, row, before, now);
  // A cursor move alone still goes out, as a frame with no runs. A first frame goes out whatever
  // it holds.
  if (before != nullptr && out.size() == header && same_cursor(*before, now)) return {};
  return out;
}

std::string encode_tone(int hz, int ms) {
  std::string out(1, kTone);
  put_u16(out, hz);
  put_u16(out, ms);
  return out;
}

std::string encode_print(std::string_view sheet) {
  std::string out(1, kPrint);
  out += sheet;
  return out;
}

std::string encode_end(std::string_view reason) {
  std::string out(1, kEnd);
  out += reason;
  return out;
}

std::string encode_resume(const std::array<uint8_t, 16>& token, int grace_seconds) {
  std::string out(1, kResume);
  for (uint8_t b : token) out += static_cast<char>(b);
  put_u16(out, grace_seconds);
  return out;
}

std::string encode_taken(uint32_t keys_taken) {
  std::string out(1, kTaken);
  // 300 goes as 0x2C, 0x01, 0, 0.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((keys_taken >> shift) & 0xFF);
  return out;
}

std::string idle_end_reason(int64_t minutes) {
  return "The game ended after " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") +
         " without a key.";
}

}  // namespace console
