// Stacks the children of its object from the top, one below the other (a scroll view's content:
// the view scrolls them). A list rebuilt with as many rows as before is laid out again too.
// `emptyText`, when given, is shown while there is no row.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova::scenes {

class RowStack : public Component {
 public:
  float itemHeight = 40;
  float gap = 0;
  Ref<GameObject> emptyText;

  void Update() override {
    const auto& children = gameObject().children();
    if (laidOutOnce_ && children == laidOut_) return;
    int i = 0;
    for (GameObject* child : children) child->rect.y = static_cast<float>(i++) * (itemHeight + gap);
    laidOut_ = children;
    laidOutOnce_ = true;
    if (emptyText) emptyText->SetActive(children.empty());
  }

 private:
  std::vector<GameObject*> laidOut_;
  bool laidOutOnce_ = false;
};

// A scroll view at `rect` under `parent` whose content stacks its rows; returns the content. The
// buttons, when given, page the view up and down.
GameObject* ScrollingRows(Engine& e, GameObject* parent, const std::string& name, UiRect rect, float itemHeight,
                          float gap, Button* pageUp = nullptr, Button* pageDown = nullptr);

}  // namespace kestrova::scenes
