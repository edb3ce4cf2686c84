// Stacks the children of its object from the top, one below the other, and shows one page of
// them at a time, with buttons for the previous and next page (lists longer than their area).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova::scenes {

class PagedStack : public Component {
 public:
  float itemHeight = 40;
  float gap = 0;
  int pageSize = 0;  // 0: every child shown
  Ref<Button> previousPage;
  Ref<Button> nextPage;
  // Shows "page/pages" while there is more than one page (may be absent).
  Ref<Text> pageLabel;

  void Start() override {
    Ref<PagedStack> self = this;
    if (previousPage) previousPage->onClick.AddListener([self] {
        if (self && self->page_ > 0) --self->page_;
      });
    if (nextPage) nextPage->onClick.AddListener([self] {
        if (self && (self->page_ + 1) * self->pageSize < self->count_) ++self->page_;
      });
  }

  void Update() override {
    // A list rebuilt with as many rows as before has other children: compare them, not the count.
    const auto& children = gameObject().children();
    if (children == laidOut_ && page_ == laidOutPage_) return;
    laidOut_ = children;
    count_ = static_cast<int>(children.size());
    if (pageSize > 0 && page_ * pageSize >= count_) page_ = count_ > 0 ? (count_ - 1) / pageSize : 0;
    int i = 0;
    for (GameObject* child : children) {
      const int slot = pageSize > 0 ? i - page_ * pageSize : i;
      child->rect.y = static_cast<float>(slot) * (itemHeight + gap);
      if (pageSize > 0) child->SetActive(slot >= 0 && slot < pageSize);
      ++i;
    }
    laidOutPage_ = page_;
    const int pages = pageSize > 0 ? (count_ + pageSize - 1) / pageSize : 1;
    if (previousPage) {
      previousPage->interactable = page_ > 0;
      previousPage->gameObject().SetActive(pages > 1);
    }
    if (nextPage) {
      nextPage->interactable = page_ + 1 < pages;
      nextPage->gameObject().SetActive(pages > 1);
    }
    if (pageLabel) pageLabel->text = pages > 1 ? std::to_string(page_ + 1) + "/" + std::to_string(pages) : "";
  }

  int page() const { return page_; }

 private:
  int page_ = 0;
  int count_ = 0;
  std::vector<GameObject*> laidOut_;
  int laidOutPage_ = -1;
};

}  // namespace kestrova::scenes
