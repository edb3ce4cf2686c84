// The backend's HTTP listener: cpp-httplib's routing on a connection loop of our own.
//
// - Every accepted connection gets TCP_NODELAY (a kept-alive reply is never held back waiting for
//   the client's delayed ACK).
// - A request's headers and body must arrive within `request_deadline_seconds` of its first byte,
//   however slowly the client dribbles them; a kept-alive connection with no new request closes
//   after `idle_seconds`. Neither kind of client keeps a worker for longer.
// - Workers: a core of one per hardware thread, grown on demand (a connection waiting on the
//   network holds its worker) up to `max_workers`; workers above the core leave after a while idle.
// - Replies go out gzip-compressed at a fast level when the client accepts gzip and the body is
//   large enough to gain from it; never brotli (its default level costs ten times the time).
//
// - A request with a NUL in a header name or value is answered 400 without reaching a route.
// - A request body over `max_body_bytes` (a url-encoded form: over httplib's own 8 KiB) is answered
//   413 with a text that says so, without reaching a route, whether it is sent with a length or in
//   chunks; a chunked body stops being read once it is well past the limit.
//
// HTTPS keeps httplib's own connection loop (with TCP_NODELAY, the idle time-out, the worker pool
// and gzip for clients that offer only gzip), without the whole-request deadline. That loop would
// read a chunked body, or one without a length, whole: over HTTPS such a body is answered 411
// unread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace kestrova::backend {

struct ListenerLimits {
  double request_deadline_seconds = 10;
  int idle_seconds = 5;
  int read_timeout_seconds = 5;   // one silent stretch inside a request, within the deadline
  int write_timeout_seconds = 10;
  size_t max_requests_per_connection = 1000;
  size_t max_workers = 1024;
  size_t gzip_min_bytes = 1024;
  size_t max_body_bytes = 64 * 1024;
};

// The body of a 413 reply.
inline constexpr const char* kBodyTooLargeText = "Request body too large.";
// The body of a 411 reply (a body without a length over HTTPS).
inline constexpr const char* kLengthRequiredText = "Length required.";

// The number of core workers: one per hardware thread, at least 4.
size_t CoreWorkerCount();

// A plain HTTP listener, or HTTPS when both files are given (is_valid() tells whether they loaded).
std::unique_ptr<httplib::Server> MakeListener(const ListenerLimits& limits,
                                              const std::string& tls_cert = "",
                                              const std::string& tls_key = "");

// Widens the listen queue of a bound listener (httplib listens with a backlog of 5).
void WidenBacklog(httplib::Server& server, int backlog);

}  // namespace kestrova::backend
