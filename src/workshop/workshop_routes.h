// The quiz workshop of gridwit-web: its page and its requests under
// /workshop, answered for the teacher who holds the key.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "web/server/route_handler.h"
#include "xbase/file_system.h"
#include "workshop/workshop_access.h"

namespace workshop {

// The largest body a request of a session may carry (an upload of a
// source, a pasted sheet, a quiz being edited): 4 MiB; the key exchange
// takes 1 KiB, and a request without a session no body at all. A larger
// one is answered unread.
inline constexpr size_t kUploadLimit = 4 * 1024 * 1024;
inline constexpr size_t kKeyExchangeLimit = 1024;

class WorkshopRoutes : public web::RouteHandler {
 public:
  // `folder` is the data folder the games play from; `key` the secret a
  // browser must present once to get a session.
  WorkshopRoutes(std::string folder, std::string key);

  std::string_view prefix() const override { return "/workshop"; }
  size_t body_limit(const web::HandlerRequest& head) override;
  web::HandlerResponse handle(const web::HandlerRequest& request) override;

 private:
  web::HandlerResponse open_session(const web::HandlerRequest& request);
  web::HandlerResponse api(const web::HandlerRequest& request, const std::string& route);

  std::string folder_;
  std::string key_;
  xbase::PosixFileSystem disk_;
  // Requests are answered on several threads at once: the sessions and
  // the wrong keys are taken in turn; the data folder's own lock orders
  // the rest.
  std::mutex access_;
  Sessions sessions_;
  WrongKeys wrong_keys_;
};

}  // namespace workshop
