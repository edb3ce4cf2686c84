/*
 * Lays out the live children of its object as pages. A click only changes the page number; the
 * next Update notices that the number or the row count differs from the last layout, then moves,
 * shows and hides the rows and refreshes buttons and label.
 */
#include "scenes/PagedList.h"

#include <string>
#include <vector>

namespace kestrova::scenes {

void PagedList::Start() {
  Ref<PagedList> self = this;
  if (previousPage) previousPage->onClick.AddListener([self] {
      if (self && self->page_ > 0) --self->page_;
    });
  if (nextPage) nextPage->onClick.AddListener([self] {
      if (self && (self->page_ + 1) * self->pageSize < self->count_) ++self->page_;
    });
}

void PagedList::Update() {
  // Rows removed this frame leave the children at its end; the layout follows on the next one.
  std::vector<GameObject*> rows;
  for (GameObject* child : gameObject().children())
    if (child->alive()) rows.push_back(child);
  if (rows.size() == laidOutCount_ && page_ == laidOutPage_) return;
  count_ = static_cast<int>(rows.size());
  const int size = pageSize > 0 ? pageSize : 1;
  // Pulls the page back when rows have gone. With 10 rows left, 5 to a page and page 2 open, 2 * 5
  // >= 10 holds and the page becomes 9 / 5 = 1.
  if (page_ * size >= count_) page_ = count_ > 0 ? (count_ - 1) / size : 0;
  int i = 0;
  for (GameObject* row : rows) {
    const int slot = i - page_ * size;
    row->rect.y = static_cast<float>(slot) * (itemHeight + gap);
    row->SetActive(slot >= 0 && slot < size);
    ++i;
  }
  laidOutCount_ = rows.size();
  laidOutPage_ = page_;
  if (previousPage) previousPage->interactable = page_ > 0;
  if (nextPage) nextPage->interactable = (page_ + 1) * size < count_;
  if (pageLabel)
    pageLabel->text = count_ == 0 ? "" : std::to_string(page_ + 1) + " / " + std::to_string((count_ + size - 1) / size);
}

}  // namespace kestrova::scenes
