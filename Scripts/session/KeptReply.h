// The reply to a request the server acts on (a claim, a withdrawal, a deposit notice), kept for the
// component that sent it. Hiding an object stops its tasks and drops what they wait for; a reply
// kept here survives that, with the moment it arrived, until the component, shown again, takes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/services.h"

namespace kestrova {

class KeptReply {
 public:
  // Sends `request`; a reply still kept from an earlier send is forgotten.
  void Send(HttpRequest request) {
    auto slot = std::make_shared<Slot>();
    slot_ = slot;
    Http().Send(std::move(request), [slot](const HttpResponse& reply) {
      slot->reply = reply;
      slot->arrivedMicros = Platform().clock ? Platform().clock->UtcMicros() : 0;
    });
  }

  // Sent and not taken yet.
  bool pending() const { return slot_ != nullptr; }
  bool arrived() const { return slot_ && slot_->reply.has_value(); }

  // Resumes the awaiting task once the reply is in (at once when it is). A task that resumes and
  // finds nothing `arrived()` was beaten to it by another.
  WaitUntil Arrival() const {
    auto slot = slot_;
    return WaitUntil{[slot] { return !slot || slot->reply.has_value(); }};
  }

  // The reply and when it arrived (UTC microseconds); forgets both.
  std::pair<HttpResponse, int64_t> Take() {
    std::pair<HttpResponse, int64_t> out{std::move(*slot_->reply), slot_->arrivedMicros};
    slot_.reset();
    return out;
  }

 private:
  struct Slot {
    std::optional<HttpResponse> reply;
    int64_t arrivedMicros = 0;
  };
  std::shared_ptr<Slot> slot_;
};

}  // namespace kestrova
