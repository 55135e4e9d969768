#include "web/game/web_console.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "platform/console/keys.h"
#include "platform/console/local_clock.h"
#include "web/game/web_protocol.h"

namespace console {

namespace {

// As on the terminal: a loop that draws without waiting is shown at most
// this often.
constexpr int kFrameIntervalMs = 30;
// The bell is a short tone of the page's speaker.
constexpr int kBellHz = 880;
constexpr int kBellMs = 60;

class WebConsole : public Console {
 public:
  WebConsole(MessageLink& link, const WebConsoleOptions& options)
      : link_(link), options_(options), last_key_ms_(link.now_ms()) {}

  void attach(const CellGrid* grid) override { grid_ = grid; }
  void changed() override {
    if (link_.now_ms() - last_present_ms_ >= kFrameIntervalMs) present();
  }
  void present() override;

  int read_key() override;
  bool key_waiting() override;
  void tone(int hz, int ms) override;
  void bell() override { link_.send(encode_tone(kBellHz, kBellMs)); }
  void sleep_ms(int ms) override;
  int32_t time_of_day_seconds() override { return local_time_of_day_seconds(); }
  bool hung_up() const override { return hung_up_ || link_.gone(); }
  bool colour() const override { return options_.colour; }

 private:
  // Waits until the page sends a message (taken: true) or `deadline_ms`
  // passes; the idle limit ends the wait too, as a hang-up.
  bool pump(int64_t deadline_ms);
  void take(const std::string& message);
  int64_t idle_deadline() const { return last_key_ms_ + options_.idle_limit_ms; }

  MessageLink& link_;
  WebConsoleOptions options_;
  const CellGrid* grid_ = nullptr;
  std::optional<CellGrid> shown_;  // what the page shows now
  uint64_t shown_page_ = 1;        // the page it shows it on
  std::deque<int> keys_;
  int64_t last_present_ms_ = 0;
  int64_t last_key_ms_;
  uint32_t keys_taken_ = 0;  // keys and points from every page of the game
  bool hung_up_ = false;
};

void WebConsole::present() {
  last_present_ms_ = link_.now_ms();
  if (grid_ == nullptr || hung_up()) return;
  const bool new_page = link_.page_count() != shown_page_;
  if (new_page) {
    shown_page_ = link_.page_count();
    shown_.reset();
  }
  std::string frame = encode_frame(shown_ ? &*shown_ : nullptr, *grid_);
  if (frame.empty()) return;
  shown_ = *grid_;
  link_.send(std::move(frame));
  // A page that came back learns which of its keys arrived before it went.
  if (new_page) link_.send(encode_taken(keys_taken_));
}

void WebConsole::take(const std::string& message) {
  const PageMessage m = parse_page_message(message);
  if (m.kind == PageMessage::Kind::kPing) {
    // Not play: the idle limit goes on.
    link_.send(encode_taken(keys_taken_));
    return;
  }
  if (m.kind != PageMessage::Kind::kKey) {
    // The start message came before the console did; nothing else may come.
    hung_up_ = true;
    link_.close();
    return;
  }
  keys_.push_back(m.key);
  ++keys_taken_;
  last_key_ms_ = link_.now_ms();
}

bool WebConsole::pump(int64_t deadline_ms) {
  if (hung_up()) return false;
  std::optional<std::string> m = link_.receive(std::min(deadline_ms, idle_deadline()));
  // A page that came back gets the whole screen at once.
  if (link_.page_count() != shown_page_ && !hung_up()) present();
  if (m) {
    take(*m);
    return true;
  }
  if (!hung_up() && link_.now_ms() >= idle_deadline()) {
    hung_up_ = true;
    link_.send(encode_end(idle_end_reason(options_.idle_limit_ms / 60'000)));
    link_.close();
    if (options_.on_idle) options_.on_idle();
  }
  return false;
}

int WebConsole::read_key() {
  present();
  for (;;) {
    if (hung_up()) return kKeyHangUp;
    if (!keys_.empty()) {
      const int k = keys_.front();
      keys_.pop_front();
      return k;
    }
    pump(idle_deadline());
  }
}

bool WebConsole::key_waiting() {
  if (hung_up() || !keys_.empty()) return true;
  while (pump(link_.now_ms()) && keys_.empty()) {
  }
  return hung_up() || !keys_.empty();
}

void WebConsole::tone(int hz, int ms) {
  present();
  link_.send(encode_tone(hz, ms));
  sleep_ms(ms);
}

void WebConsole::sleep_ms(int ms) {
  present();
  const int64_t deadline = link_.now_ms() + std::max(ms, 0);
  while (!hung_up() && link_.now_ms() < deadline) pump(deadline);
}

}  // namespace

std::unique_ptr<Console> make_web_console(MessageLink& link, const WebConsoleOptions& options) {
  return std::make_unique<WebConsole>(link, options);
}

}  // namespace console
