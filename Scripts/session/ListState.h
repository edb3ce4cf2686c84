// The line a list shows where its rows would be when it has none: its empty text once a load
// found nothing, the failure text when the list could not be loaded, nothing while loading or
// once rows are shown. A list that could not be loaded never claims to be empty.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

// What every list that could not be loaded says.
inline constexpr const char* kListLoadFailedText = "Could not load. Please try again later.";
inline constexpr const char* kNoWinnersText = "No winners yet.";

// Shows `text` on the label, or hides the label when `text` is empty. An absent label is skipped.
inline void ShowListState(const Ref<Text>& label, const std::string& text) {
  if (!label) return;
  label->text = text;
  label->gameObject().SetActive(!text.empty());
}

}  // namespace kestrova
