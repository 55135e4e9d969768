// The link of a game that outlives a dropped connection: while its page is
// away the game goes on waiting, for the grace period, until the server
// hands over the connection of a page that came back with the game's token;
// that page then gets the whole screen. A page that broke the protocol, a
// stop and the end of the grace period end the game as a hang-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "web/game/message_link.h"
#include "web/game/resume_channel.h"
#include "web/game/websocket_link.h"

namespace web {

class ResumableLink : public console::MessageLink {
 public:
  // `first` is the page's connection, started and watching `channel` (the
  // Unix socket the server hands new connections over) as its wake
  // descriptor; `stop_fd` as for WebSocketLink.
  // `activity`, when not null, is told when the page goes and comes back.
  ResumableLink(std::unique_ptr<WebSocketLink> first, int stop_fd, int channel, const GameToken& token,
                const LinkTimes& times, int grace_ms, GameActivity* activity = nullptr);

  void send(std::string message) override;
  std::optional<std::string> receive(int64_t deadline_ms) override;
  bool gone() const override { return closed_ || stopped_ || expired_; }
  void close() override;
  int64_t now_ms() const override;
  uint64_t page_count() const override { return pages_; }
  bool stopped() const { return stopped_; }

  // As WebSocketLink::finish, on the page there is.
  void finish(int ms);
  // The game is over: no page takes it back from now on. The server's
  // hand-overs fail from here (it answers the page itself), and a page
  // handed over just before hears from here that the game is gone.
  void refuse_new_pages();

 private:
  // Takes the connection waiting on the channel; true when a page is there now.
  bool take_new_page();
  void page_went_away();

  std::unique_ptr<WebSocketLink> link_;  // null while the page is away
  int stop_fd_;
  int channel_;
  GameToken token_;
  LinkTimes times_;
  int grace_ms_;
  GameActivity* activity_;
  int64_t away_until_ = -1;
  uint64_t pages_ = 1;
  std::vector<std::string> held_;  // printed sheets for the page that comes back
  bool closed_ = false;
  bool stopped_ = false;
  bool expired_ = false;
};

}  // namespace web
