// A printer that keeps what it is sent, for tests.
#pragma once

#include <string>

#include "platform/printer/printer.h"

namespace printer {

class MemoryPrinter : public Printer {
 public:
  uint8_t status() override { return status_; }
  void put(uint8_t byte) override { bytes_ += static_cast<char>(byte); }
  // Failed runs are counted too. The bytes stay, so several runs add up in one string, and a set
  // failure repeats on each run until fail_with is given an empty message. On success `error` is
  // left untouched.
  bool finish(std::string& error) override {
    ++runs_;
    if (!fail_message_.empty()) {
      error = fail_message_;
      return false;
    }
    return true;
  }

  void set_status(uint8_t status) { status_ = status; }
  void fail_with(std::string message) { fail_message_ = std::move(message); }
  const std::string& bytes() const { return bytes_; }
  int runs() const { return runs_; }

 private:
  uint8_t status_ = kPrinterReady;
  std::string bytes_;
  std::string fail_message_;
  int runs_ = 0;
};

}  // namespace printer
