/*
 * Copies typed text into a preview label through change listeners, while Update checks each frame
 * whether an input has focus and shows or hides the panel. Losing focus clears the label, so no
 * old text is left for the next input.
 */
#include "Scripts/startup/ScrollFocusHandler.h"

namespace kestrova {

namespace {

// One mask character per character (UTF-8 code point), as the password input shows it.
std::string Masked(const std::string& value) {
  size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and aren't counted: "é" is C3 A9, where only
  // C3 counts, giving one asterisk.
  for (unsigned char ch : value)
    if ((ch & 0xC0) != 0x80) ++count;
  return std::string(count, '*');
}

}  // namespace

void ScrollFocusHandler::Start() {
  for (const Ref<InputField>& field : {inputField, inputFieldPassword, inputFieldReferal}) {
    if (!field) continue;
    // The listener uses this plain pointer only to tell which input changed, never to reach into
    // it.
    const InputField* source = field.get();
    field->onValueChanged.AddListener([this, source](const std::string& value) { UpdatePreview(source, value); });
  }
}

void ScrollFocusHandler::Update() {
  const bool focused = (inputField && inputField->isFocused()) ||
                       (inputFieldPassword && inputFieldPassword->isFocused()) ||
                       (inputFieldReferal && inputFieldReferal->isFocused());
  if (focused) {
    if (enterPanel) enterPanel->SetActive(true);
    return;
  }
  if (enterPanel) enterPanel->SetActive(false);
  if (enterText) enterText->text.clear();
}

void ScrollFocusHandler::UpdatePreview(const InputField* changed, const std::string& value) {
  if (!enterText) return;
  enterText->text = changed == inputFieldPassword.get() ? Masked(value) : value;
}

}  // namespace kestrova
