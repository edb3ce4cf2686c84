// Sends a join request for a popup outside the popup's tasks. Hiding an object stops its
// components' tasks and drops what they were waiting for; a join's reply must not go that way,
// because the server has already spent the tickets: the result and the profile refresh have to
// follow whether or not the popup is shown when the reply comes. The reply is handed to the popup
// on the main loop, and dropped once the popup is destroyed (its scene gone).
#pragma once

#include <functional>
#include <utility>

#include "platform/engine.h"
#include "platform/http.h"

namespace kestrova {

template <class Popup>
void SendJoinRequest(Popup& popup, HttpRequest request, std::function<void(Popup&, const HttpResponse&)> onReply) {
  HttpClient* http = popup.engine().http();
  if (!http) {
    HttpResponse failed;
    failed.error = "No HTTP client";
    onReply(popup, failed);
    return;
  }
  Ref<Popup> self = &popup;
  http->Send(std::move(request), [self, onReply = std::move(onReply)](const HttpResponse& reply) {
    if (self) onReply(*self.get(), reply);
  });
}

}  // namespace kestrova
