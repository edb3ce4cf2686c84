// The notification list that phones schedule locally.
#include "backend/api_common.h"
#include "backend/utc_time.h"

namespace kestrova::backend {

void Api::InstallNotificationRoutes(httplib::Server& svr) {
  svr.Get(std::string(kBase) + "get_notifications.php", [this](const httplib::Request& req, httplib::Response& res) {
    if (!KeyOk(req)) return SendUnauthorized(res);
    auto rows = store_.ActiveNotifications(Now());
    // A phone replaces its whole schedule with a list it receives: a failure must never look
    // like one, so it goes out as a server error and the phones keep what they have.
    if (!rows) return SendText(res, "Internal Server Error", 500);
    json list = json::array();
    for (const NotificationRow& n : *rows)
      list.push_back({{"id", n.id},
                      {"title", n.title},
                      {"message", n.message},
                      {"fire_time_utc", FormatUtc(n.fire_at)},
                      {"repeat_minutes", n.repeat_minutes}});
    SendJson(res, list);
  });
}

}  // namespace kestrova::backend
