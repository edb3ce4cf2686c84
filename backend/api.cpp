/*
 * Creates the Api over the given store and configuration, registers its routes on the server and
 * returns it as a shared pointer.
 */
#include "backend/api.h"

#include "backend/api_common.h"

namespace kestrova::backend {

Api::Api(Store& store, const ApiConfig& config) : store_(store), config_(config) {
  // Made from a fresh random token that is not kept, at the configured iteration count.
  dummy_hash_ = HashPassword(RandomHexToken(16), config.password_iterations);
}

std::string Api::PublicBase(const httplib::Request&) const {
  // A configured URL is returned as it stands; kBase is added only to the localhost fallback.
  return config_.public_base_url.empty() ? std::string("http://localhost") + kBase
                                         : config_.public_base_url;
}

std::shared_ptr<Api> InstallApi(httplib::Server& svr, Store& store, const ApiConfig& config) {
  auto api = std::make_shared<Api>(store, config);
  svr.Get("/probe", [](const httplib::Request&, httplib::Response& res) { SendText(res, "ok"); });
  api->InstallAccountRoutes(svr);
  api->InstallRaffleRoutes(svr);
  api->InstallMinigameRoutes(svr);
  api->InstallAdRoutes(svr);
  api->InstallMissionRoutes(svr);
  api->InstallWalletRoutes(svr);
  api->InstallPeriodicRoutes(svr);
  api->InstallNotificationRoutes(svr);
  api->InstallSiteRoutes(svr);
  return api;
}

}  // namespace kestrova::backend
