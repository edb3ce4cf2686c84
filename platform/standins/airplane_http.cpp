/*
 * Chooses for each request, at the moment it is sent, between the wrapped client and a local queue
 * of ready-made failures that Poll hands out.
 */
#include "platform/standins/airplane_http.h"

namespace kestrova {

std::string AirplaneModeHttpClient::RefusalFor(const std::string& url) {
  std::string host = url;
  if (auto scheme = host.find("://"); scheme != std::string::npos) host = host.substr(scheme + 3);
  host = host.substr(0, host.find_first_of("/?#"));
  if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  // An IPv6 address in brackets is itself full of colons, so a host with a ']' is left whole.
  if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
    host = host.substr(0, colon);
  return "Could not resolve host: " + host;
}

void AirplaneModeHttpClient::Send(HttpRequest request, HttpDone done) {
  if (!airplaneMode_ || !airplaneMode_()) return network_.Send(std::move(request), std::move(done));
  HttpResponse refused;
  refused.error = RefusalFor(request.url);
  refused_.emplace_back(std::move(done), std::move(refused));
}

void AirplaneModeHttpClient::Poll() {
  network_.Poll();
  // Only those refused before this Poll: a callback that sends again is answered next time.
  auto due = std::move(refused_);
  // A moved-from deque has no guaranteed content, so it is emptied before callbacks can add to it.
  refused_.clear();
  for (auto& [done, response] : due)
    if (done) done(response);
}

void AirplaneModeHttpClient::Wait(double maxSeconds) {
  // A refusal is ready for the next Poll, so waiting on the network would only delay it.
  if (!refused_.empty()) return;
  network_.Wait(maxSeconds);
}

}  // namespace kestrova
