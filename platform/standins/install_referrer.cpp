/*
 * Keeps the process-wide client pointer and answers referrer requests from a scripted state, at
 * once or, while held, from Release.
 */
#include "platform/standins/install_referrer.h"

#include <utility>

namespace kestrova {

namespace {
// Not owned: whoever sets a client keeps it alive until another one, or null, is set.
InstallReferrerClient* g_client = nullptr;
}  // namespace

InstallReferrerClient* InstallReferrer() { return g_client; }
void SetInstallReferrer(InstallReferrerClient* client) { g_client = client; }

StandinInstallReferrer::StandinInstallReferrer(const BuildSettings& settings) {
  if (auto it = settings.extra.find("install_referrer"); it != settings.extra.end()) referrer_ = it->second;
}

void StandinInstallReferrer::SetReferrer(std::string text) {
  referrer_ = std::move(text);
  failing_ = false;
}

void StandinInstallReferrer::Fail(std::string message) {
  failing_ = true;
  failMessage_ = std::move(message);
}

InstallReferrerAnswer StandinInstallReferrer::Current() const {
  InstallReferrerAnswer a;
  a.ok = !failing_;
  if (failing_) a.errorMessage = failMessage_;
  else a.referrer = referrer_;
  return a;
}

void StandinInstallReferrer::GetInstallReferrer(std::function<void(const InstallReferrerAnswer&)> onAnswer) {
  ++requests_;
  // A request without a callback still counts, but is never queued, so Release can call each entry
  // unchecked.
  if (!onAnswer) return;
  if (hold_) {
    waiting_.push_back(std::move(onAnswer));
    return;
  }
  onAnswer(Current());
}

void StandinInstallReferrer::Release() {
  // The list is taken out first: a callback that asks again while hold_ is still on joins the next
  // Release and does not grow the vector being walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& fn : waiting) fn(Current());
}

}  // namespace kestrova
