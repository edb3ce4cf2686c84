// Stacks the children of its object from the top, one below the other, as rows are added and
// removed; the object is the content of a scroll view, which scrolls them.
#pragma once

#include <cstddef>

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova::scenes {

class RowStack : public Component {
 public:
  float itemHeight = 40;
  float gap = 0;

  void Update() override;

 private:
  size_t laidOutCount_ = static_cast<size_t>(-1);
};

// A scroll view at `rect` under `parent` whose content stacks its rows; returns the content. The
// buttons, when given, page the view up and down.
GameObject* ScrollingRows(Engine& e, GameObject* parent, const std::string& name, UiRect rect, float itemHeight,
                          float gap, Button* pageUp = nullptr, Button* pageDown = nullptr);

}  // namespace kestrova::scenes
