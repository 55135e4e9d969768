/*
 * Makes and reads the workshop's key, compares secrets, and keeps the sessions and the wrong-key
 * counts in memory. Random hex text serves for keys, session ids and CSRF tokens alike, and an
 * empty text signals failure. Both classes take the time from their caller and clear out lapsed
 * entries as they are used, so no timer is needed. Neither locks its map; the caller must do so.
 */
#include "workshop/workshop_access.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace workshop {
namespace {

// 32 bytes become 64 hex digits, so a key from make_key also meets kShortestKey, which counts
// characters.
constexpr size_t kKeyBytes = 32;
constexpr size_t kShortestKey = 32;

std::string random_hex(size_t bytes) {
  std::string raw(bytes, '\0');
  size_t got = 0;
  while (got < bytes) {
    // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from `got` until `raw` is full.
    const ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::string();
    }
    got += static_cast<size_t>(n);
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

bool key_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string make_key() { return random_hex(kKeyBytes); }

bool read_key_file(const std::string& path, std::string* key, std::string* error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *error = "cannot read the workshop key file " + path + ": " + std::strerror(errno);
    return false;
  }
  // The mask covers the group and other bits: modes 0600 and 0400 pass, 0640 does not.
  if (!S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) {
    *error = "the workshop key file " + path + " must be a file that only its owner may read (chmod 600)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    *error = "cannot read the workshop key file " + path;
    return false;
  }
  std::string k = text.str();
  while (!k.empty() && (k.back() == '\n' || k.back() == '\r' || k.back() == ' ')) k.pop_back();
  // Only the end of the text was trimmed, so a blank or a second line inside it fails the
  // character check below.
  bool sound = k.size() >= kShortestKey && k.size() <= 256;
  for (char c : k) sound = sound && key_character(c);
  if (!sound) {
    *error = "the workshop key file " + path + " must hold one line of at least " + std::to_string(kShortestKey) +
             " characters of A-Z, a-z, 0-9, - and _";
    return false;
  }
  *key = k;
  return true;
}

bool same_secret(std::string_view a, std::string_view b) {
  // The length is no secret; the contents are compared in full.
  if (a.size() != b.size()) return false;
  // volatile keeps the compiler from ending the loop at the first difference.
  volatile unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i)
    differ = static_cast<unsigned char>(differ | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  return differ == 0;
}

// Both random texts are made before the map is touched, so a failure leaves the existing sessions
// as they were.
std::string Sessions::open(Clock::time_point now) {
  std::string id = random_hex(32);
  std::string csrf = random_hex(32);
  if (id.empty() || csrf.empty()) return std::string();
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (now - it->second.last_use > kIdleLimit)
      it = sessions_.erase(it);
    else
      ++it;
  }
  // Room is made before the insertion: with 64 sessions the one unused longest goes, and the new
  // one makes 64 again.
  while (sessions_.size() >= kMostSessions) {
    auto oldest = sessions_.begin();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
      if (it->second.last_use < oldest->second.last_use) oldest = it;
    sessions_.erase(oldest);
  }
  sessions_[id] = Session{csrf, now};
  return id;
}

// The pointer is good only until that session is erased, which a later open or use may do.
const Session* Sessions::use(std::string_view id, Clock::time_point now) {
  if (id.empty()) return nullptr;
  // Found by comparing every id in full, so that no timing tells how much
  // of a guess was right.
  Session* found = nullptr;
  for (auto& [key, session] : sessions_)
    if (same_secret(key, id)) found = &session;
  if (found == nullptr) return nullptr;
  if (now - found->last_use > kIdleLimit) {
    // Erasing needs an iterator, so the entry is looked up again by its address.
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
      if (&it->second == found) {
        sessions_.erase(it);
        break;
      }
    return nullptr;
  }
  found->last_use = now;
  return found;
}

bool WrongKeys::blocked(const std::string& address, Clock::time_point now) {
  auto it = counts_.find(address);
  if (it == counts_.end()) return false;
  if (now - it->second.since > kWindow) {
    counts_.erase(it);
    return false;
  }
  // The tenth wrong key is still answered as wrong; the block holds from the next try.
  return it->second.wrong >= kMostWrong;
}

// The window runs from the first wrong key and is not moved by later ones.
int WrongKeys::wrong(const std::string& address, Clock::time_point now) {
  Count& c = counts_[address];
  if (c.wrong == 0 || now - c.since > kWindow) c = Count{0, now};
  const int count = ++c.wrong;
  // Addresses that tried once long ago are forgotten.
  if (counts_.size() > 4096) {
    // The entry just counted lies within its window, so the sweep keeps it.
    for (auto it = counts_.begin(); it != counts_.end();)
      it = now - it->second.since > kWindow ? counts_.erase(it) : std::next(it);
  }
  return count;
}

}  // namespace workshop
