/*
 * Replays scripted keys against a virtual clock that moves only in advance_to, when read_key waits
 * for a key or sleep_ms sleeps. Both present a frame first, so the log shows the screen before
 * each wait. A due hang-up or an empty script sets hung_up_, which nothing clears.
 */
#include "platform/console/headless_console.h"

#include <algorithm>

namespace console {

HeadlessConsole::HeadlessConsole(bool colour) : colour_(colour) {}

void HeadlessConsole::add_key(int code, int64_t at_ms) { script_.push_back({code, at_ms}); }

void HeadlessConsole::add_text(std::string_view bytes, int64_t at_ms) {
  for (char c : bytes) add_key(static_cast<uint8_t>(c), at_ms);
}

void HeadlessConsole::hang_up_at(int64_t at_ms) {
  hang_up_at_ms_ = at_ms;
  check_hang_up();
}

const CellGrid& HeadlessConsole::screen() const { return grid_ ? *grid_ : blank_; }

void HeadlessConsole::present() {
  if (grid_) frames_.push_back(*grid_);
}

void HeadlessConsole::check_hang_up() {
  if (hang_up_at_ms_ >= 0 && now_ms_ >= hang_up_at_ms_) hung_up_ = true;
}

// Moves the virtual clock on to `t`, stopping early at a scheduled hang-up.
void HeadlessConsole::advance_to(int64_t t) {
  if (t <= now_ms_) return;
  // With the clock at 100, a hang-up at 150 and `t` at 400, time stops at 150 and the key due at
  // 400 stays in the script.
  if (hang_up_at_ms_ >= 0 && hang_up_at_ms_ < t) {
    now_ms_ = std::max(now_ms_, hang_up_at_ms_);
  } else {
    now_ms_ = t;
  }
  check_hang_up();
}

void HeadlessConsole::run_out() {
  if (ran_out_) return;
  // Set before the handler runs, so a handler that reads keys cannot set it off again.
  ran_out_ = true;
  hung_up_ = true;
  if (exhausted_handler_) exhausted_handler_();
}

int HeadlessConsole::read_key() {
  present();
  check_hang_up();
  if (hung_up_) return kKeyHangUp;
  if (script_.empty()) {
    run_out();
    return kKeyHangUp;
  }
  advance_to(script_.front().at_ms);
  if (hung_up_) return kKeyHangUp;
  const int code = script_.front().code;
  script_.pop_front();
  return code;
}

bool HeadlessConsole::key_waiting() {
  check_hang_up();
  if (hung_up_) return true;
  if (script_.empty()) {
    run_out();
    return true;
  }
  // Polling moves no time, so a loop waiting for a later key must sleep between polls.
  return script_.front().at_ms <= now_ms_;
}

void HeadlessConsole::tone(int hz, int ms) {
  tones_.push_back({hz, ms, now_ms_});
  sleep_ms(ms);
}

void HeadlessConsole::bell() { ++bells_; }

void HeadlessConsole::sleep_ms(int ms) {
  present();
  check_hang_up();
  if (hung_up_ || ms <= 0) return;
  advance_to(now_ms_ + ms);
}

int32_t HeadlessConsole::time_of_day_seconds() {
  // Wraps at midnight: a start of 86399 and 2000 ms give 1.
  return static_cast<int32_t>((start_seconds_ + now_ms_ / 1000) % 86400);
}

bool HeadlessConsole::hung_up() const {
  return hung_up_ || (hang_up_at_ms_ >= 0 && now_ms_ >= hang_up_at_ms_);
}

}  // namespace console
