/*
 * Copies before announcing, so a scene without a toast manager still copies; with no label set,
 * neither happens.
 */
#include "Scripts/feedback/CopyToClipboard.h"

#include "Scripts/feedback/ToastManager.h"
#include "platform/services.h"

namespace kestrova {

void CopyToClipboard::OnPointerClick() {
  if (!tmpText) return;
  Device().SetClipboard(tmpText->text);
  if (ToastManager* toast = ToastManager::Instance.get()) toast->ShowToast("Copied to clipboard!", 2);
}

}  // namespace kestrova
