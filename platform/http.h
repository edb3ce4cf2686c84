// HTTP client seam. One request object per request; the result arrives once, on the main loop,
// from Poll(). There are no threads: the main loop calls Poll() every frame.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

struct HttpRequest {
  std::string method = "GET";  // "GET", "HEAD" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string body;                                          // POST only
  // 0 means no time-out of our own: the request waits for the transport's own failure.
  // Otherwise measured on the unscaled clock from the moment Send() is called.
  double timeoutSeconds = 0;
};

struct HttpResponse {
  // Completed with an HTTP status below 400.
  bool success = false;
  // The transport's error text when !success: a connection error, "Request timeout", or the
  // status line ("HTTP/1.1 404 Not Found") for a completed request with a status of 400 or more.
  std::string error;
  long status = 0;  // 0 when no response arrived
  std::string body;
};

using HttpDone = std::function<void(const HttpResponse&)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Starts the request. `done` runs exactly once, later, from Poll(); never inside Send().
  virtual void Send(HttpRequest request, HttpDone done) = 0;
  // Drives the transfers and delivers finished results. Called once per frame.
  virtual void Poll() = 0;
  // Blocks up to `maxSeconds` waiting for network activity (used by the idle main loop and by
  // tests that pump real sockets). Returns at once when nothing is in flight.
  virtual void Wait(double maxSeconds) = 0;
  virtual size_t InFlight() const = 0;
};

// application/x-www-form-urlencoded body: fields kept in insertion order, UTF-8, every byte
// outside [A-Za-z0-9-._~] percent-encoded (a space as %20, '+' as %2B).
class Form {
 public:
  Form& Add(std::string name, std::string value);
  Form& Add(std::string name, long long value);  // decimal text
  std::string Encode() const;
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

std::string UrlEncode(std::string_view text);
// Decodes %XX and '+' (as a space). Malformed escapes are kept as they stand.
std::string UrlDecode(std::string_view text);
// Parses a form body back into its ordered fields.
std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view body);

// The status line text used as the error of a completed request with status >= 400.
std::string HttpStatusError(long status);

}  // namespace kestrova
