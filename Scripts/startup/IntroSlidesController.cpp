/*
 * Steps through the slides by one index and sets the widgets from it. NextSlide raises the index
 * and UpdateSlides applies it; on the last slide CheckToggles, also run at each toggle change,
 * decides whether the start button can be pressed. StartGame then stores both answers and loads
 * the sign-in scene.
 */
#include "Scripts/startup/IntroSlidesController.h"

#include "Scripts/startup/WebsitePages.h"
#include "platform/log.h"
#include "platform/services.h"

namespace kestrova {

void IntroSlidesController::Start() {
  if (nextButton) nextButton->onClick.AddListener([this] { NextSlide(); });
  if (startButton) startButton->onClick.AddListener([this] { StartGame(); });
  if (agreePrivacyToggle) agreePrivacyToggle->onValueChanged.AddListener([this](bool) { CheckToggles(); });
  if (agreeTermsToggle) agreeTermsToggle->onValueChanged.AddListener([this](bool) { CheckToggles(); });
  currentSlideIndex = 0;
  UpdateSlides();
  // Disabled last, so with a single slide the button waits for a toggle change.
  if (startButton) startButton->interactable = false;
}

// Comparing index + 1 with the size keeps this false for an empty list, as 0 + 1 is not 0. With
// three slides it is true at index 2.
bool IntroSlidesController::OnLastSlide() const {
  return currentSlideIndex + 1 == static_cast<int>(slides.size());
}

void IntroSlidesController::UpdateSlides() {
  const int count = static_cast<int>(slides.size());
  for (int i = 0; i < count; ++i)
    if (slides[i]) slides[i]->SetActive(i == currentSlideIndex);
  if (nextButton) nextButton->gameObject().SetActive(currentSlideIndex < count - 1);
  if (startButton) startButton->gameObject().SetActive(OnLastSlide());
  if (OnLastSlide()) CheckToggles();
}

void IntroSlidesController::NextSlide() {
  if (currentSlideIndex < static_cast<int>(slides.size()) - 1) {
    ++currentSlideIndex;
    UpdateSlides();
  }
}

void IntroSlidesController::CheckToggles() {
  // Toggle changes before the last slide are ignored here; UpdateSlides calls this again on
  // arrival there, so answers given earlier still count.
  if (!OnLastSlide() || !startButton) return;
  // An unset toggle counts as not agreed, so the button then stays disabled.
  const bool privacy = agreePrivacyToggle && agreePrivacyToggle->isOn();
  const bool terms = agreeTermsToggle && agreeTermsToggle->isOn();
  startButton->interactable = privacy && terms;
}

void IntroSlidesController::StartGame() {
  LogInfo("Starting Game...");
  Prefs().SetInt("AgreedPrivacyPolicy", agreePrivacyToggle && agreePrivacyToggle->isOn() ? 1 : 0);
  Prefs().SetInt("AgreedTerms", agreeTermsToggle && agreeTermsToggle->isOn() ? 1 : 0);
  Prefs().Save();
  engine().LoadSceneAsync("loginScene");
}

void IntroSlidesController::OpenPrivacyPolicy() { Device().OpenURL(WebsitePage("privacy_policy.html")); }

void IntroSlidesController::OpenTermsOfService() { Device().OpenURL(WebsitePage("terms_of_service.html")); }

}  // namespace kestrova
