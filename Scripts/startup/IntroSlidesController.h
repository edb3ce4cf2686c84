// Onboarding: a forward-only series of slides; the last one holds the privacy and terms consent
// toggles and the start button, usable only while both are on. Starting keeps both answers in
// the preference store for the consent upload after registration and opens sign-in.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class IntroSlidesController : public Component {
 public:
  std::vector<Ref<GameObject>> slides;
  Ref<Button> nextButton;
  Ref<Button> startButton;
  Ref<Toggle> agreePrivacyToggle;
  Ref<Toggle> agreeTermsToggle;

  void Start() override;

  // Click handlers bound in the scene.
  void OpenPrivacyPolicy();
  void OpenTermsOfService();

 private:
  void NextSlide();
  void StartGame();
  void UpdateSlides();
  void CheckToggles();
  bool OnLastSlide() const;

  int currentSlideIndex = 0;
};

}  // namespace kestrova
