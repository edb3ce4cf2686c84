// A client of the backend's unsigned ticket update. Nothing in the app calls it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine.h"

namespace kestrova {

class userDataScript;

class TicketUpdater : public Component {
 public:
  struct TicketData {
    std::string email;
    std::string lid;
    int32_t ticket = 0;
    // Compact JSON with the members email, lid and ticket in this order.
    std::string ToJson() const;
  };

  TicketUpdater();

  std::string apiUrl;
  Ref<userDataScript> userDataScript1;

  void UpdateTicket(const std::string& email, const std::string& lid, int32_t ticketAmount);

 private:
  Task SendTicketUpdate(std::string jsonData);
};

}  // namespace kestrova
