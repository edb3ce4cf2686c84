// The endpoints under /kestrova/, the connectivity probe and the raffle images, installed on an
// httplib server. Refusals a user should see are HTTP 200 with the marker in the body; 4xx only for
// broken requests (missing or wrong X-Auth-Key, missing or malformed fields).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backend/store.h"

namespace httplib {
class Server;
}

namespace kestrova::backend {

struct ApiConfig {
  std::string app_key;           // expected X-Auth-Key; never logged
  int password_iterations = 0;   // PBKDF2 iterations for new hashes
  std::function<int64_t()> now;  // unix seconds
  std::string images_dir;        // folder of raffle images; "" serves none
  // Base of the image addresses ("https://host:port/kestrova/"), configured, never taken from a
  // request. The server fills it in with its own address when none is configured.
  std::string public_base_url;
  bool tls = false;
};

class Api;

// Installs every route on `svr`. The returned object owns per-process state (the sign-in attempt
// limiter) and must outlive the server's handlers. `config` and `store` must outlive it too.
std::shared_ptr<Api> InstallApi(httplib::Server& svr, Store& store, const ApiConfig& config);

}  // namespace kestrova::backend
