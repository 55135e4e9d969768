/*
 * Makes and maps the shared memory behind a game's record. SharedActivity builds the record in a
 * memfd, and map_activity gives the process holding that descriptor a view of the same memory. A
 * mapping outlives its descriptor, so either side can close the descriptor and go on using the
 * record.
 */
#include "web/game/game_activity.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace web {

namespace {

constexpr size_t kRecordSize = sizeof(GameActivity);

}  // namespace

SharedActivity::~SharedActivity() {
  close_fd();
  if (record_ != nullptr) munmap(record_, kRecordSize);
}

SharedActivity& SharedActivity::operator=(SharedActivity&& other) noexcept {
  if (this != &other) {
    this->~SharedActivity();
    record_ = std::exchange(other.record_, nullptr);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool SharedActivity::make(int64_t now_ms) {
  const int fd = memfd_create("gridwit-game", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* memory = MAP_FAILED;
  if (ftruncate(fd, kRecordSize) == 0) memory = mmap(nullptr, kRecordSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  // The record is constructed only here; map_activity merely casts, so this must come before the
  // descriptor is handed over.
  record_ = new (memory) GameActivity();
  record_->set(GamePhase::kStarting, now_ms);
  fd_ = fd;
  return true;
}

void SharedActivity::close_fd() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

GameActivity* map_activity(int fd) {
  void* memory = mmap(nullptr, kRecordSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return memory == MAP_FAILED ? nullptr : static_cast<GameActivity*>(memory);
}

}  // namespace web
