// The typing preview of the sign-in scene: while one of its three inputs has focus, a panel above
// the keyboard shows the text being typed (the password masked).
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

class ScrollFocusHandler : public Component {
 public:
  Ref<InputField> inputField;
  Ref<InputField> inputFieldPassword;
  Ref<InputField> inputFieldReferal;
  Ref<Text> enterText;
  Ref<GameObject> enterPanel;

  void Start() override;
  void Update() override;

 private:
  void UpdatePreview(const InputField* changed, const std::string& value);
};

}  // namespace kestrova
