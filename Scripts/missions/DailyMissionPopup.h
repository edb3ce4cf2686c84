// The missions screen's intro popup: shown at each visit until the user has closed it once.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class DailyMissionPopup : public Component {
 public:
  Ref<GameObject> popupPanel;
  Ref<Text> popupText;

  void Start() override;
  void ShowPopup();
  void OnClosePopup();

 private:
  std::string popupKey = "dailyMissionPopupShown";
};

}  // namespace kestrova
