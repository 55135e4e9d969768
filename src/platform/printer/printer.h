// The printer: a status byte like the parallel port's and a byte stream.
#pragma once

#include <cstdint>
#include <string>

namespace printer {

inline constexpr uint8_t kPrinterReady = 0x90;     // selected, not busy
inline constexpr uint8_t kPrinterNotReady = 0x08;  // I/O error

class Printer {
 public:
  virtual ~Printer() = default;
  // kPrinterReady when the destination can take a sheet now.
  virtual uint8_t status() = 0;
  // One byte of the stream, written as it is (CP437, line feeds, form feeds).
  virtual void put(uint8_t byte) = 0;
  // Ends one printing run (a study sheet). False, with `error` set, when the
  // destination failed on the way.
  virtual bool finish(std::string& error) = 0;
};

}  // namespace printer
