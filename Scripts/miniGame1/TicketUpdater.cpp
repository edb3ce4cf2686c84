/*
 * Posts a ticket amount as JSON in a coroutine and, when the request succeeds, refreshes the
 * user's data. The body is built before the coroutine starts, so the caller's strings need not
 * outlive the call.
 */
#include "Scripts/miniGame1/TicketUpdater.h"

#include <nlohmann/json.hpp>

#include "Scripts/session/BackendRequests.h"
#include "Scripts/session/userDataScript.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

std::string TicketUpdater::TicketData::ToJson() const {
  nlohmann::ordered_json j;
  j["email"] = email;
  j["lid"] = lid;
  j["ticket"] = ticket;
  // The replace handler substitutes U+FFFD for invalid UTF-8, where the default handler would
  // throw.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TicketUpdater::TicketUpdater() {
  // Without settings the address stays empty and construction still succeeds.
  if (Platform().settings) apiUrl = BackendUrl("updateTickets.php");
}

void TicketUpdater::UpdateTicket(const std::string& email, const std::string& lid, int32_t ticketAmount) {
  if (ticketAmount <= 0) return;
  StartCoroutine(SendTicketUpdate(TicketData{email, lid, ticketAmount}.ToJson()));
}

Task TicketUpdater::SendTicketUpdate(std::string jsonData) {
  HttpRequest r;
  r.method = "POST";
  r.url = apiUrl;
  r.headers = {{"Content-Type", "application/json"}, {std::string(kAuthKeyHeader), Settings().app_key}};
  r.body = std::move(jsonData);
  HttpResponse reply = co_await SendRequest(std::move(r));
  if (!reply.success) {
    LogError("API Hatası: " + reply.error);
    LogInfo("Sunucu cevabı: " + reply.body);
    co_return;
  }
  LogInfo("Ticket güncellendi: " + reply.body);
  // Looked up on the first success and kept for later ones.
  if (!userDataScript1) userDataScript1 = engine().FindObjectOfType<userDataScript>();
  if (userDataScript1) userDataScript1->RefreshUserData();
}

}  // namespace kestrova
