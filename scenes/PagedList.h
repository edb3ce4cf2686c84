// A list whose rows are the children of its object: stacked from the top and shown one page at a
// time, with previous and next buttons (the screens have no scrolling of their own).
#pragma once

#include <cstddef>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova::scenes {

class PagedList : public Component {
 public:
  float itemHeight = 40;
  float gap = 0;
  int pageSize = 5;
  Ref<Button> previousPage;
  Ref<Button> nextPage;
  Ref<Text> pageLabel;  // "2 / 3", empty while the list is empty

  void Start() override;
  void Update() override;
  int page() const { return page_; }

 private:
  int page_ = 0;
  int count_ = 0;
  size_t laidOutCount_ = static_cast<size_t>(-1);
  int laidOutPage_ = -1;
};

}  // namespace kestrova::scenes
