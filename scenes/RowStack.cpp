/*
 * Builds a scrolling list whose rows RowStack places at a fixed pitch, where ScrollList in the
 * scene kit leaves the stacking to a VerticalLayout.
 */
#include "scenes/RowStack.h"

#include <string>

#include "platform/ui.h"
#include "scenes/SceneKit.h"

namespace kestrova::scenes {

GameObject* ScrollingRows(Engine& e, GameObject* parent, const std::string& name, UiRect rect, float itemHeight,
                          float gap, Button* pageUp, Button* pageDown) {
  GameObject* viewObj = scenekit::Node(e, parent, name, rect);
  auto* view = viewObj->AddComponent<ScrollView>();
  GameObject* content = scenekit::Node(e, viewObj, "Content", {0, 0, rect.w, 0});
  auto* stack = content->AddComponent<RowStack>();
  // Row i sits at i * (itemHeight + gap): with 40 and 8, the third row starts at 96.
  stack->itemHeight = itemHeight;
  stack->gap = gap;
  view->content = content;
  view->pageUpButton = pageUp;
  view->pageDownButton = pageDown;
  return content;
}

}  // namespace kestrova::scenes
