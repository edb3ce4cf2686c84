/*
 * Tests connectivity in two ways: at once from what the platform reports, or by a request to a
 * configured address. Start and the retry button share that probe and differ in the callback they
 * hand it: the first shows the panel on failure, the second hides it and reloads the scene on
 * success.
 */
#include "Scripts/session/InternetChecker.h"

#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

bool NetworkReachable() {
  auto reach = Device().Reachability();
  return reach && *reach != NetworkReachability::NotReachable;
}

bool InternetChecker::HasInternet() { return NetworkReachable() && Device().NetworkInterfaceAvailable().value_or(false); }

void InternetChecker::Start() {
  if (noInternetPanel) noInternetPanel->SetActive(false);
  if (retryButton) retryButton->onClick.AddListener([this] { OnRetryButtonClicked(); });
  StartCoroutine(CheckInternetAndHandle());
}

Task InternetChecker::CheckInternet(std::function<void(bool)> callback) {
  HttpRequest probe;
  // HEAD asks for the headers alone, so no page body is downloaded.
  probe.method = "HEAD";
  probe.url = Settings().probe_url;
  probe.timeoutSeconds = kProbeTimeoutSeconds;
  HttpResponse result = co_await SendRequest(std::move(probe));
  callback(result.success);
}

Task InternetChecker::CheckInternetAndHandle() {
  co_await CheckInternet([this](bool online) {
    if (!online && noInternetPanel) noInternetPanel->SetActive(true);
  });
}

void InternetChecker::OnRetryButtonClicked() {
  StartCoroutine(CheckInternet([this](bool online) {
    if (!online) {
      LogInfo("İnternet hala yok.");
      return;
    }
    if (noInternetPanel) noInternetPanel->SetActive(false);
    engine().LoadScene(engine().activeSceneName());
  }));
}

}  // namespace kestrova
