/*
 * Posts one form per reported action and logs the server's answer. ReportAction hands copies of
 * the address, key and arguments to the static Report, which reads the stored email and lid once
 * it runs, gives up if either is empty, and otherwise waits for the reply.
 */
#include "Scripts/session/MissionReporter.h"

#include "Scripts/session/BackendRequests.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

MissionReporter::MissionReporter() : apiUrl(BackendUrl("update_progress.php")), secretKey(Settings().app_key) {}

void MissionReporter::Awake() {
  // A second reporter, for instance from a scene loaded again, destroys its own object, so
  // Instance keeps pointing to the first.
  if (Instance && Instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
  engine().DontDestroyOnLoad(&gameObject());
}

Task MissionReporter::ReportAction(std::string type, std::string subType, int amount) {
  // The task gets its own copies, so it never reaches back into this component.
  return Report(apiUrl, secretKey, std::move(type), std::move(subType), amount);
}

// By-value parameters live in the coroutine's frame, so they stay valid across the co_await.
Task MissionReporter::Report(std::string url, std::string key, std::string type, std::string subType, int amount) {
  std::string email = Prefs().GetString("email", "");
  std::string lid = Prefs().GetString("lid", "");
  if (email.empty() || lid.empty()) {
    LogWarning("MissionReporter: email/lid boş, progress gönderilmedi.");
    co_return;
  }
  Form form;
  form.Add("lid", lid).Add("email", email).Add("type", type).Add("sub_type", subType).Add("amount", amount);
  std::vector<std::pair<std::string, std::string>> headers;
  headers.emplace_back(kAuthKeyHeader, key);
  HttpRequest request = PostForm(url, form, std::move(headers));
  HttpResponse reply = co_await SendRequest(std::move(request));
  if (!reply.success) {
    LogError("MissionReporter Error: " + reply.error);
    co_return;
  }
  auto mission = ReadRecord<MissionResponse>(reply.body);
  if (!mission) co_return;
  LogInfo("Mission " + mission->title + ": " + std::to_string(mission->progress) + "/" + std::to_string(mission->target) +
          " (" + mission->status + ")");
}

}  // namespace kestrova
