#include "backend/api.h"

#include "backend/api_common.h"

namespace kestrova::backend {

Api::Api(Store& store, const ApiConfig& config) : store_(store), config_(config) {
  dummy_hash_ = HashPassword(RandomHexToken(16), config.password_iterations);
}

std::string Api::PublicBase(const httplib::Request& req) const {
  if (!config_.public_base_url.empty()) return config_.public_base_url;
  std::string host = req.get_header_value("Host");
  bool safe = !host.empty() && host.size() < 256;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) safe = false;
  }
  if (!safe) host = "localhost";
  return std::string(config_.tls ? "https://" : "http://") + host + kBase;
}

std::shared_ptr<Api> InstallApi(httplib::Server& svr, Store& store, const ApiConfig& config) {
  auto api = std::make_shared<Api>(store, config);
  svr.Get("/probe", [](const httplib::Request&, httplib::Response& res) { SendText(res, "ok"); });
  api->InstallAccountRoutes(svr);
  api->InstallRaffleRoutes(svr);
  api->InstallSiteRoutes(svr);
  return api;
}

}  // namespace kestrova::backend
