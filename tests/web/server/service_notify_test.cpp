/*
 * Checks notify_service_manager against a socket that plays the service manager. Manager binds the
 * socket and names it in NOTIFY_SOCKET while it lives, and the test then reads what arrived. The
 * variable belongs to the whole process, so it is unset again after use.
 */
#include "web/server/service_notify.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace web {
namespace {

// A datagram socket bound where NOTIFY_SOCKET will name it; what it was sent.
class Manager {
 public:
  explicit Manager(const std::string& name) : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, name.data(), name.size());
    // A leading zero byte marks an abstract name on Linux. Every byte within the given length
    // counts in such a name, so the length passed to bind ends with the name.
    if (name[0] == '@') a.sun_path[0] = '\0';
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a),
                    static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())) == 0;
    ::setenv("NOTIFY_SOCKET", name.c_str(), 1);
  }
  ~Manager() {
    ::close(fd_);
    ::unsetenv("NOTIFY_SOCKET");
  }
  bool bound() const { return bound_; }
  std::string received() {
    char buffer[256];
    // Returns an empty string instead of blocking when nothing was sent.
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(ServiceNotifyTest, ReadyReachesTheManagerAtAPathOrAnAbstractName) {
  const std::string path = (std::filesystem::temp_directory_path() / ("gw-notify-" + std::to_string(::getpid()))).string();
  for (const std::string& name : {path, "@gw-notify-" + std::to_string(::getpid())}) {
    Manager manager(name);
    ASSERT_TRUE(manager.bound()) << name;
    EXPECT_TRUE(notify_service_manager("READY=1")) << name;
    EXPECT_EQ(manager.received(), "READY=1") << name;
  }
  // Closing a bound socket leaves its file behind; the abstract name leaves none.
  std::filesystem::remove(path);
}

TEST(ServiceNotifyTest, NothingToTellWithoutAManager) {
  ::unsetenv("NOTIFY_SOCKET");
  EXPECT_TRUE(notify_service_manager("READY=1"));
  ::setenv("NOTIFY_SOCKET", "relative/name", 1);
  EXPECT_FALSE(notify_service_manager("READY=1"));
  ::unsetenv("NOTIFY_SOCKET");
}

}  // namespace
}  // namespace web
