// A scripted HTTP server on loopback for component tests. It runs cpp-httplib on a background
// thread on an ephemeral port, answers each route from a script, and records every request.
//
//   ScriptServer s;
//   s.On("POST", "/kestrova/get_user_data.php", {200, R"({"status":"success"})", "application/json"});
//   ... point the client at s.base() ("http://127.0.0.1:PORT/") ...
//   EXPECT_EQ(s.RequestsTo("/kestrova/get_user_data.php")[0].Field("email"), "a+b@x.com");
//
// A route is a method and an exact path (no query). Each request takes the next reply of its
// route's queue; the last reply then answers every later request. A HEAD request falls back to
// the GET route. Unknown routes answer 404 "Not found". Every request, known or not, is recorded
// before it is answered, and the records are read safely from the test thread.
//
// A reply can wait a real delay, be held until Release() (a server that does not answer), or drop
// the connection without a byte of reply. Stop() (also run by the destructor) ends held replies
// by dropping their connections, and returns once every server thread has finished. The server
// closes each connection after one reply, so no idle connection delays Stop().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace kestrova::testing {

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;  // "GET", "HEAD", "POST", ...
  std::string path;    // without the query
  NameValues query;    // decoded query parameters, in order
  // httplib hands headers over sorted by name (ignoring case); values of a repeated name keep
  // their arrival order. The order on the wire is not recorded.
  NameValues headers;
  std::string body;  // raw, as received
  NameValues form;   // the fields of an application/x-www-form-urlencoded body, in order

  // First value of header `name` (case ignored), "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // First value of form field `name`, "" when absent.
  std::string Field(std::string_view name) const;
  std::vector<std::string> FieldNames() const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  double delaySeconds = 0;  // real seconds to wait before answering
  bool hold = false;        // wait for Release() before answering (or dropping)
  bool drop = false;        // close the connection without any reply
  NameValues headers;       // extra response headers

  static Reply Json(std::string body, int status = 200);
  static Reply Text(std::string body, int status = 200);
  // Held until Release(); then answers `then` (200 and no body by default) unless the release
  // brings another reply.
  static Reply Held();
  static Reply Held(Reply then);
  static Reply Dropped();
};

inline Reply Reply::Json(std::string body, int status) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = "application/json";
  return r;
}
inline Reply Reply::Text(std::string body, int status) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}
inline Reply Reply::Held(Reply then) {
  then.hold = true;
  return then;
}
inline Reply Reply::Held() { return Held(Reply{}); }
inline Reply Reply::Dropped() {
  Reply r;
  r.drop = true;
  return r;
}

class ScriptServer {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;
  struct Tls {
    std::string certFile;  // PEM certificate chain
    std::string keyFile;   // PEM private key
  };

  // Starts listening on 127.0.0.1 at once. ok() tells whether it did.
  ScriptServer();
  // HTTPS with the given certificate; base() is then "https://127.0.0.1:PORT/".
  explicit ScriptServer(Tls tls);
  ~ScriptServer();
  ScriptServer(const ScriptServer&) = delete;
  ScriptServer& operator=(const ScriptServer&) = delete;

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  std::string base() const;  // "http://127.0.0.1:PORT/"

  // Appends a reply to the route's queue.
  ScriptServer& On(const std::string& method, const std::string& path, Reply reply);
  // Answers the route with a function of the request (replacing its queue). It runs on a server
  // thread.
  ScriptServer& On(const std::string& method, const std::string& path, Handler handler);
  void ClearRoutes();
  // Forgets routes and recorded requests (held replies stay held).
  void Reset();

  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> RequestsTo(const std::string& path) const;
  size_t RequestCount() const;
  void ClearRequests();

  // Requests now waiting in a held reply.
  size_t HeldCount() const;
  // Lets every reply held now go on: each answers its own reply, or `instead` when given.
  void Release();
  void Release(Reply instead);
  // Blocks (real time) until `count` requests have been recorded; false on time-out.
  bool WaitForRequests(size_t count, double maxSeconds) const;

  void Stop();

 private:
  struct Route {
    std::vector<Reply> queue;
    Handler handler;
  };

  void Start(std::unique_ptr<httplib::Server> server);
  Reply Answer(const RecordedRequest& request);
  void ReleaseWith(std::optional<Reply> instead);
  // Waits until released, or until Stop(); returns false when stopping. A release that brings
  // its own reply replaces `reply`.
  bool WaitHeld(Reply& reply);
  // Waits `seconds` of real time, or until Stop(); returns false when stopping.
  bool Sleep(double seconds);

  bool tls_ = false;
  int port_ = 0;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::map<std::pair<std::string, std::string>, Route> routes_;
  std::vector<RecordedRequest> requests_;
  uint64_t releases_ = 0;
  std::map<uint64_t, Reply> replacements_;  // by release number
  size_t held_ = 0;
  bool stopping_ = false;
};

}  // namespace kestrova::testing
