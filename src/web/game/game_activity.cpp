#include "web/game/game_activity.h"

#include <sys/mman.h>

#include <new>

namespace web {

ActivityBoard::ActivityBoard(size_t records) {
  void* memory = mmap(nullptr, records * sizeof(GameActivity), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                      -1, 0);
  if (memory == MAP_FAILED) return;
  records_ = static_cast<GameActivity*>(memory);
  size_ = records;
  for (size_t i = 0; i < size_; ++i) new (&records_[i]) GameActivity();
}

ActivityBoard::~ActivityBoard() {
  if (records_ != nullptr) munmap(records_, size_ * sizeof(GameActivity));
}

GameActivity* ActivityBoard::take(int64_t now_ms) {
  for (size_t n = 0; n < size_; ++n) {
    GameActivity& r = records_[(next_ + n) % size_];
    if (r.current() != GamePhase::kFree) continue;
    next_ = (next_ + n + 1) % size_;
    r.set(GamePhase::kStarting, now_ms);
    return &r;
  }
  return nullptr;
}

void ActivityBoard::give_back(GameActivity* record) {
  if (record != nullptr) record->set(GamePhase::kFree, 0);
}

}  // namespace web
