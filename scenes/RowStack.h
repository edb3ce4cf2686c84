// Stacks the children of its object from the top, one below the other (a scroll view's content:
// the view scrolls them). A list rebuilt with as many rows as before is laid out again too.
#pragma once

#include <vector>

#include "platform/engine.h"

namespace kestrova::scenes {

class RowStack : public Component {
 public:
  float itemHeight = 40;
  float gap = 0;

  void Update() override {
    const auto& children = gameObject().children();
    if (laidOutOnce_ && children == laidOut_) return;
    int i = 0;
    for (GameObject* child : children) child->rect.y = static_cast<float>(i++) * (itemHeight + gap);
    laidOut_ = children;
    laidOutOnce_ = true;
  }

 private:
  std::vector<GameObject*> laidOut_;
  bool laidOutOnce_ = false;
};

}  // namespace kestrova::scenes
