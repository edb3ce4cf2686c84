// Airplane mode for the HTTP client, as a phone has it: while the switch is on, every request
// fails as a transport error ("Could not resolve host: ..."), without touching the network, and
// its result arrives from the next Poll like any other. Off, requests go to the wrapped client.
#pragma once

#include <deque>
#include <functional>
#include <utility>

#include "platform/http.h"

namespace kestrova {

class AirplaneModeHttpClient final : public HttpClient {
 public:
  AirplaneModeHttpClient(HttpClient& network, std::function<bool()> airplaneMode)
      : network_(network), airplaneMode_(std::move(airplaneMode)) {}

  void Send(HttpRequest request, HttpDone done) override;
  void Poll() override;
  void Wait(double maxSeconds) override;
  size_t InFlight() const override { return refused_.size() + network_.InFlight(); }

  // The error text of a request refused in airplane mode.
  static std::string RefusalFor(const std::string& url);

 private:
  HttpClient& network_;
  std::function<bool()> airplaneMode_;
  std::deque<std::pair<HttpDone, HttpResponse>> refused_;
};

}  // namespace kestrova
