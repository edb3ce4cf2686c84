/*
 * Start reads a stored integer to decide whether the panel shows; only OnClosePopup writes 1 there
 * and saves it, so ShowPopup leaves the choice open.
 */
#include "Scripts/missions/DailyMissionPopup.h"

#include "Scripts/session/WidgetHelpers.h"
#include "platform/services.h"

namespace kestrova {

void DailyMissionPopup::Start() {
  if (Prefs().GetInt(popupKey, 0) == 1)
    SetShown(popupPanel, false);
  else
    ShowPopup();
}

void DailyMissionPopup::ShowPopup() { SetShown(popupPanel, true); }

void DailyMissionPopup::OnClosePopup() {
  SetShown(popupPanel, false);
  Prefs().SetInt(popupKey, 1);
  Prefs().Save();
}

}  // namespace kestrova
