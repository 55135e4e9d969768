// The service manager's readiness protocol: a unit of Type=notify is
// started once the server says it serves, so that what follows its start
// (a reload of nginx, a curl) finds it listening.
#pragma once

#include <string_view>

namespace web {

// Sends `state` ("READY=1", "STOPPING=1") to the socket named by
// NOTIFY_SOCKET; nothing when the variable is unset. False when it could
// not be sent.
bool notify_service_manager(std::string_view state);

}  // namespace web
