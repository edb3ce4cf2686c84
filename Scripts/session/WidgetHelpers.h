// Writes to widgets that a scene may have left unset: each does nothing when its target is absent
// or destroyed, so a screen without an optional label or panel still works.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

inline void SetText(const Ref<Text>& label, const std::string& text) {
  if (label) label->text = text;
}

inline void SetShown(const Ref<GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

// The object of a widget (a button, a label).
inline void SetShown(const Component* widget, bool shown) {
  if (widget) widget->gameObject().SetActive(shown);
}

}  // namespace kestrova
