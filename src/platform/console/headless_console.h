// A console without a terminal, for tests: keys come from a script, time is
// virtual (delays cost nothing), and every presented frame is kept.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keys.h"

namespace console {

class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(bool colour = true);

  // Script. A key becomes available when virtual time reaches `at_ms`
  // (0: at once). Text is typed byte by byte (CP437 bytes).
  void add_key(int code, int64_t at_ms = 0);
  void add_text(std::string_view bytes, int64_t at_ms = 0);
  // Makes the console hang up when virtual time reaches `at_ms`, as a
  // SIGTERM would.
  void hang_up_at(int64_t at_ms);
  size_t keys_left() const { return script_.size(); }

  // Called once when the program waits for a key (read_key) or polls for one
  // (key_waiting) and the script is empty; the console then hangs up so the
  // program ends along its normal path: read_key returns kKeyHangUp at once,
  // key_waiting is true and delays return at once. script_ran_out() is set
  // whether or not a handler was given.
  void on_script_exhausted(std::function<void()> handler) { exhausted_handler_ = std::move(handler); }
  bool script_ran_out() const { return ran_out_; }

  // Virtual clock, in milliseconds since the run began; time_of_day_seconds
  // is start_seconds + now / 1000.
  int64_t now_ms() const { return now_ms_; }
  void set_start_seconds(int32_t seconds) { start_seconds_ = seconds; }

  // Every frame presented, oldest first, and the tones and bells sounded.
  const std::vector<CellGrid>& frames() const { return frames_; }
  struct Tone {
    int hz;
    int ms;
    int64_t at_ms;
  };
  const std::vector<Tone>& tones() const { return tones_; }
  int bells() const { return bells_; }
  // The attached grid as it stands now.
  const CellGrid& screen() const;

  // Console.
  void attach(const CellGrid* grid) override { grid_ = grid; }
  void changed() override {}
  void present() override;
  int read_key() override;
  bool key_waiting() override;
  void tone(int hz, int ms) override;
  void bell() override;
  void sleep_ms(int ms) override;
  int32_t time_of_day_seconds() override;
  bool hung_up() const override;
  bool colour() const override { return colour_; }

 private:
  struct ScriptedKey {
    int code;
    int64_t at_ms;
  };
  void check_hang_up();
  void advance_to(int64_t t);
  void run_out();

  bool colour_;
  const CellGrid* grid_ = nullptr;
  std::deque<ScriptedKey> script_;
  std::vector<CellGrid> frames_;
  std::vector<Tone> tones_;
  int bells_ = 0;
  int64_t now_ms_ = 0;
  int64_t hang_up_at_ms_ = -1;
  bool hung_up_ = false;
  bool ran_out_ = false;
  int32_t start_seconds_ = 12 * 3600;
  std::function<void()> exhausted_handler_;
  CellGrid blank_;
};

}  // namespace console
