// Who may use the workshop: the key printed at start (or kept in a file),
// exchanged once for a session; the sessions with their CSRF tokens; and a
// limit on wrong keys per client address.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace workshop {

// A new random key: 32 bytes from the system's random source as 64 hex
// digits. Empty when no random bytes could be had.
std::string make_key();

// The key kept in `path`: the file must be the owner's alone (no group or
// other permission bits) and hold one line of at least 32 characters of
// A-Z, a-z, 0-9, '-' and '_' (hex or base64url). False with `error` set.
bool read_key_file(const std::string& path, std::string* key, std::string* error);

// Equal texts, compared in a time that does not depend on where they
// differ.
bool same_secret(std::string_view a, std::string_view b);

struct Session {
  std::string csrf;
  std::chrono::steady_clock::time_point last_use;
};

class Sessions {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kIdleLimit = std::chrono::hours(12);
  static constexpr size_t kMostSessions = 64;

  // A new session: its id (the cookie's value) and CSRF token. The oldest
  // session goes when there are too many. Empty id when no random bytes.
  std::string open(Clock::time_point now);
  // The session of a cookie value, its last use moved to `now`; null when
  // there is none or it went unused for 12 hours.
  const Session* use(std::string_view id, Clock::time_point now);

 private:
  std::map<std::string, Session, std::less<>> sessions_;
};

// Wrong keys per client address: at most kMostWrong in kWindow; beyond
// that every key from the address is refused until the window has passed.
class WrongKeys {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMostWrong = 10;
  static constexpr auto kWindow = std::chrono::minutes(10);

  bool blocked(const std::string& address, Clock::time_point now);
  // Counts one wrong key; how many the address has given in the window.
  int wrong(const std::string& address, Clock::time_point now);

 private:
  struct Count {
    int wrong = 0;
    Clock::time_point since;
  };
  std::map<std::string, Count> counts_;
};

}  // namespace workshop
