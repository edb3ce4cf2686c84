// Tap-to-copy: a tap on the object copies the text of `tmpText` to the system clipboard and
// shows "Copied to clipboard!" for 2 s on the scene's toast manager (when there is one).
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class CopyToClipboard : public Component {
 public:
  Ref<Text> tmpText;

  // The tap (bound to the object's button in the scene).
  void OnPointerClick();
};

}  // namespace kestrova
