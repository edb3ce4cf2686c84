#include "Scripts/missions/InviteNowScript.h"

#include "platform/services.h"

namespace kestrova {

void InviteNowScript::Start() {
  if (Prefs().GetInt("TriggerInviteAction", 0) != 1) return;
  Prefs().SetInt("TriggerInviteAction", 0);
  Prefs().Save();
  // Its handlers run as a press would run them, whether or not the button takes input now.
  if (referralButon) referralButon->onClick.Invoke();
}

}  // namespace kestrova
