/*
 * Feeds scripted terminal bytes to KeyDecoder and compares the key codes that come out. Each table
 * row goes through decode(), which wraps its chunks in a ChunkSource and collects keys until the
 * source ends. The gap between two chunks stands for a pause, so the way a row splits its input is
 * part of what it checks. A separate test covers sources that hold no bytes.
 */
#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/keys.h"

namespace console {
namespace {

// Bytes in chunks; between two chunks the source times out once, as a
// pause in typing does. After the last chunk it ends or times out.
class ChunkSource : public ByteSource {
 public:
  ChunkSource(std::vector<std::string> chunks, bool ends)
      : chunks_(std::move(chunks)), ends_(ends) {}
  int next_byte(int) override {
    // The time-out follows every chunk, the last one too: {"\x1b"} yields 0x1B, then kTimedOut,
    // then kEnded or kTimedOut for good. chunk_ moves on before the return, so each pause is
    // reported once.
    while (chunk_ < chunks_.size()) {
      const std::string& c = chunks_[chunk_];
      // The cast keeps bytes from 0x80 up positive; where char is signed, 0xC3 would otherwise
      // come back as -61.
      if (pos_ < c.size()) return static_cast<uint8_t>(c[pos_++]);
      ++chunk_;
      pos_ = 0;
      return kTimedOut;
    }
    return ends_ ? kEnded : kTimedOut;
  }

 private:
  std::vector<std::string> chunks_;
  bool ends_;
  size_t chunk_ = 0;
  size_t pos_ = 0;
};

std::vector<int> decode(std::vector<std::string> chunks) {
  // The source has to end, because kEnded is the only way out of the loop below.
  ChunkSource src(std::move(chunks), true);
  KeyDecoder decoder;
  std::vector<int> keys;
  for (;;) {
    const int k = decoder.next(src, 0);
    if (k == KeyDecoder::kEnded) break;
    // Pauses and sequences without a key leave no trace in the result. Many rows therefore end in
    // a plain 'q': getting just {'q'} shows that the bytes before it were swallowed whole.
    if (k == KeyDecoder::kTimedOut || k == KeyDecoder::kNoKey) continue;
    keys.push_back(k);
  }
  return keys;
}

struct Case {
  const char* name;
  std::vector<std::string> input;
  std::vector<int> keys;
};

// GoogleTest finds this overload through the argument's type and prints the row's name in place of
// its contents.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeyDecoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTest, Decodes) {
  const Case& c = GetParam();
  std::string shown;
  for (const std::string& chunk : c.input) {
    // Unsigned, so that 0xC3 is shown as C3; a sign-extended char would print as FFFFFFC3 and be
    // cut off by the small buffer.
    for (unsigned char b : chunk) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X ", b);
      shown += hex;
    }
    // The bar marks the pause after a chunk, which tells {"\x1b", "x"} from {"\x1bx"} in a failure
    // message.
    shown += "| ";
  }
  SCOPED_TRACE(shown);
  EXPECT_EQ(decode(c.input), c.keys);
}

// Mouse reports give column before row, while point_code takes row before column, both from 0:
// "\x1b[<0;10;5M" is column 10, row 5, hence point_code(4, 9). Literals such as "\xc3" "a" are
// split because a hex escape would otherwise take the following 'a' as another digit.
const Case kCases[] = {
    // Plain bytes.
    {"letters_digits_space", {"aZ9 ~"}, {'a', 'Z', '9', ' ', '~'}},
    {"enter_is_cr", {"\r"}, {kKeyEnter}},
    {"tab", {"\t"}, {kKeyTab}},
    {"backspace_and_delete_char", {"\x08\x7f"}, {kKeyBackspace, kKeyBackspace}},
    {"ctrl_letters", {"\x01\x03\x11\x13\x16\x1a"}, {1, 3, 17, 19, 22, 26}},
    {"ctrl_at_is_no_key", {std::string(1, '\0') + "a"}, {'a'}},
    // Esc alone, after a pause, and before bytes that start no sequence.
    {"esc_alone", {"\x1b"}, {kKeyEsc}},
    {"esc_then_letter", {"\x1bx"}, {kKeyEsc, 'x'}},
    {"esc_pause_letter", {"\x1b", "x"}, {kKeyEsc, 'x'}},
    {"esc_esc", {"\x1b\x1b"}, {kKeyEsc, kKeyEsc}},
    {"esc_esc_up", {"\x1b\x1b[A"}, {kKeyEsc, kKeyUp}},
    {"esc_bracket_alone", {"\x1b["}, {kKeyEsc, '['}},
    {"esc_O_alone", {"\x1bO"}, {kKeyEsc, 'O'}},
    {"esc_pause_bracket_is_two_keys", {"\x1b", "[A"}, {kKeyEsc, '[', 'A'}},
    // xterm and tmux, normal and application cursor modes.
    {"arrows_csi", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
    {"arrows_ss3", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
    {"home_end_csi", {"\x1b[H\x1b[F"}, {kKeyHome, kKeyEnd}},
    {"home_end_ss3", {"\x1bOH\x1bOF"}, {kKeyHome, kKeyEnd}},
    {"home_end_tilde", {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, {kKeyHome, kKeyEnd, kKeyHome, kKeyEnd}},
    {"ins_del_pgup_pgdn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {kKeyIns, kKeyDel, kKeyPgUp, kKeyPgDn}},
    {"f1_f2_ss3", {"\x1bOP\x1bOQ"}, {kKeyF1, kKeyF2}},
    {"f1_f2_tilde", {"\x1b[11~\x1b[12~"}, {kKeyF1, kKeyF2}},
    {"f5_f10_f12", {"\x1b[15~\x1b[21~\x1b[24~"}, {0x3F00, 0x4400, 0x8600}},
    {"f1_read_whole_before_letters", {"\x1bOPab"}, {kKeyF1, 'a', 'b'}},
    {"shift_tab", {"\x1b[Z"}, {kKeyShiftTab}},
    {"ctrl_home_end_xterm", {"\x1b[1;5H\x1b[1;5F"}, {kKeyCtrlHome, kKeyCtrlEnd}},
    {"ctrl_home_end_tilde", {"\x1b[1;5~\x1b[4;5~"}, {kKeyCtrlHome, kKeyCtrlEnd}},
    {"ctrl_home_end_rxvt", {"\x1b[7^\x1b[8^"}, {kKeyCtrlHome, kKeyCtrlEnd}},
    {"ctrl_arrows", {"\x1b[1;5D\x1b[1;5C"}, {0x7300, 0x7400}},
    {"shift_arrow_is_arrow", {"\x1b[1;2A"}, {kKeyUp}},
    {"modified_f1", {"\x1b[1;2P"}, {kKeyF1}},
    {"keypad_application", {"\x1bOM\x1bOp\x1bOy\x1bOk"}, {kKeyEnter, '0', '9', '+'}},
    // The Linux console.
    {"linux_f1_f5", {"\x1b[[A\x1b[[B\x1b[[E"}, {kKeyF1, kKeyF2, 0x3F00}},
    {"linux_home_end", {"\x1b[1~\x1b[4~"}, {kKeyHome, kKeyEnd}},
    // Sequences that are never keys, read whole.
    // Pointing: a press of the first button is a point on its cell (the
    // report counts from 1); its release, other buttons, motion, the wheel
    // and cells off the screen are nothing.
    {"sgr_mouse_press_and_release", {"\x1b[<0;10;5M\x1b[<0;10;5mq"}, {point_code(4, 9), 'q'}},
    {"sgr_mouse_corners", {"\x1b[<0;1;1M\x1b[<0;80;25M"}, {point_code(0, 0), point_code(24, 79)}},
    {"sgr_mouse_with_shift_or_ctrl", {"\x1b[<4;3;2M\x1b[<16;3;2M"}, {point_code(1, 2), point_code(1, 2)}},
    {"sgr_mouse_other_buttons", {"\x1b[<1;3;2M\x1b[<2;3;2Mq"}, {'q'}},
    {"sgr_mouse_motion_and_wheel", {"\x1b[<32;3;2M\x1b[<35;3;2M\x1b[<64;3;2M\x1b[<65;3;2Mq"}, {'q'}},
    {"sgr_mouse_off_the_screen", {"\x1b[<0;81;1M\x1b[<0;1;26M\x1b[<0;0;0M\x1b[<0;1M\x1b[<0;1;1;1Mq"}, {'q'}},
    {"sgr_mouse_huge_numbers", {"\x1b[<0;99999999999;1Mq"}, {'q'}},
    {"sgr_mouse_cut_short", {"\x1b[<0;10", "q"}, {'q'}},
    {"x10_mouse", {"\x1b[M !!q"}, {'q'}},
    {"focus_events", {"\x1b[I\x1b[Oq"}, {'q'}},
    {"resize_report", {"\x1b[48;25;80;500;1000tq"}, {'q'}},
    {"window_size_report", {"\x1b[8;25;80tq"}, {'q'}},
    {"paste_brackets", {"\x1b[200~ab\x1b[201~"}, {'a', 'b'}},
    {"unknown_csi_dropped", {"\x1b[99~\x1b[1;5Xq"}, {'q'}},
    {"cut_sequence_dropped", {"\x1b[1;", "q"}, {'q'}},
    {"broken_sequence_keeps_next_esc", {"\x1b[1\x1b[A"}, {kKeyUp}},
    // Typed UTF-8.
    {"utf8_latin", {"\xc3\xa9\xc3\x89"}, {0x82, 0x90}},         // e-acute, E-acute
    {"utf8_box_and_block", {"\xe2\x95\x94\xe2\x96\x88"}, {0xC9, 0xDB}},
    {"utf8_nbsp_is_ff", {"\xc2\xa0"}, {0xFF}},
    {"utf8_glyph_of_control_dropped", {"\xe2\x98\xba" "a"}, {'a'}},  // smiley = 0x01
    {"utf8_house_dropped", {"\xe2\x8c\x82" "a"}, {'a'}},             // 0x7F's glyph
    {"utf8_not_in_cp437_dropped", {"\xe2\x82\xac" "a"}, {'a'}},      // euro sign
    {"utf8_malformed_dropped", {"\xc3" "a\xff" "b"}, {'a', 'b'}},
    {"utf8_cut_by_pause_dropped", {"\xc3", "a"}, {'a'}},
};

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, KeyDecoderTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// With no chunks the first read already falls through to the source's final answer. The decoder is
// kept from one source to the next, so a time-out must not hide the later end.
TEST(KeyDecoder, TimesOutAndEnds) {
  ChunkSource quiet({}, false);
  KeyDecoder d;
  EXPECT_EQ(d.next(quiet, 10), KeyDecoder::kTimedOut);
  ChunkSource gone({}, true);
  EXPECT_EQ(d.next(gone, 10), KeyDecoder::kEnded);
}

}  // namespace
}  // namespace console
