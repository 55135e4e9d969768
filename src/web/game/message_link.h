// A two-way line of whole messages to one browser page: what the web console
// speaks through. The real one is a WebSocket (platform/web); tests use a
// scripted one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace console {

class MessageLink {
 public:
  virtual ~MessageLink() = default;

  // Queues one message for the page; it is written while the link waits.
  virtual void send(std::string message) = 0;
  // Moves messages both ways until one from the page has come (returned),
  // the monotonic clock reaches `deadline_ms`, or the link is gone (nullopt).
  // A deadline already past only takes what has arrived.
  virtual std::optional<std::string> receive(int64_t deadline_ms) = 0;
  // True once the page has gone or the game must end (a stop from outside).
  virtual bool gone() const = 0;
  // Ends the link (the page is told the game is over first, when it can be).
  virtual void close() = 0;
  // Milliseconds of a clock that never goes back.
  virtual int64_t now_ms() const = 0;
  // Counts the pages the link has spoken to: a page that came back after a
  // dropped connection shows nothing yet and needs the whole screen.
  virtual uint64_t page_count() const { return 1; }
};

}  // namespace console
