// HttpClient on libcurl's multi interface. No threads: Send() queues a transfer, Poll() (once a
// frame, from the main loop) drives every transfer and delivers finished results.
//
// - Methods: "GET", "HEAD" (no body is read) and "POST" (the request body as given; the caller
//   sets Content-Type, curl's default being application/x-www-form-urlencoded). Headers go out in
//   the given order. Redirects are not followed: a 3xx is a completed request (and following one
//   would hand the key headers to another host).
// - A POST is never sent twice, a GET or HEAD at most twice: libcurl's own resend after a reused
//   connection died before any reply byte goes out once, on a fresh connection.
// - TLS certificates and host names are always verified; there is no switch to turn that off.
//   `caFile` (PEM, optional) adds trust anchors to the system's, for a local backend's CA.
// - Time-outs are measured on the injected clock from the moment of Send(), so a test on a
//   virtual clock sees "Request timeout" at the first Poll() after stepping past the limit.
//   timeoutSeconds == 0 leaves the request to the transport's own failure.
// - Result: success = completed with status < 400. Otherwise `error` is a transport text
//   ("Cannot connect to destination host", "Request timeout", ...) or the status line
//   ("HTTP/1.1 404 Not Found"). The body is captured whatever the status, up to
//   kMaxResponseBytes; a larger one fails with "Response too large".
// - `done` runs exactly once per request, from Poll(), never inside Send(). It may send new
//   requests. Destroying the client drops transfers in flight without calling their `done`.
// - Nothing here logs bodies or header values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/http.h"

namespace kestrova {

class CurlHttpClient final : public HttpClient {
 public:
  static constexpr size_t kMaxResponseBytes = 16u << 20;

  explicit CurlHttpClient(const ClockSource& clock, std::string caFile = "");
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void Send(HttpRequest request, HttpDone done) override;
  void Poll() override;
  void Wait(double maxSeconds) override;
  size_t InFlight() const override;

  // False when `caFile` was given but held no certificate that could be read; requests still go
  // out, trusting the system's anchors only. error() says what failed.
  bool ok() const { return caError_.empty(); }
  const std::string& error() const { return caError_; }

  // Defined in http_curl.cpp; public only so that curl's C callbacks can name them.
  struct Transfer;
  struct Trust;

 private:
  struct Finished {
    uint64_t seq;
    HttpDone done;
    HttpResponse response;
  };

  std::unique_ptr<Transfer> Remove(uint64_t seq);
  // Sends a GET or HEAD once more, on a fresh connection; false when it cannot be started.
  bool Resend(Transfer& t);
  static HttpResponse Complete(Transfer& t, int curlCode);

  const ClockSource& clock_;
  void* multi_ = nullptr;  // CURLM*
  std::shared_ptr<Trust> trust_;
  std::string caFile_;  // used only when the TLS back end cannot take added anchors
  std::string caError_;
  uint64_t nextSeq_ = 1;
  std::map<uint64_t, std::unique_ptr<Transfer>> transfers_;
  std::vector<Finished> ready_;  // results waiting for the next Poll()
  std::shared_ptr<bool> alive_;
};

}  // namespace kestrova
