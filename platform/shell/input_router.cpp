/*
 * Turns pointer, wheel and key events into actions on the widgets under the point or on the
 * focused input field. Hit testing finds the topmost object that takes the pointer, then climbs
 * its parents to the nearest control or scroll view. PointerDown decides what the press may become
 * (focus, slider drag, list scroll or click); PointerMove and PointerUp carry that on through the
 * shared pressed_ and dragging fields. Keys, text and clipboard calls go through focused().
 */
#include "platform/shell/input_router.h"

#include <algorithm>
#include <cmath>

namespace kestrova::shell {

namespace {

// A control that is enabled but not interactable still counts, so it shields whatever lies beneath
// it.
bool TakesPointer(const GameObject& o) {
  for (const auto& c : o.components()) {
    if (!c->alive() || !c->enabled()) continue;
    Component* p = c.get();
    if (dynamic_cast<Image*>(p) || dynamic_cast<RawImage*>(p) || dynamic_cast<Selectable*>(p) ||
        dynamic_cast<ScrollView*>(p))
      return true;
  }
  return false;
}

bool LetsPointsThrough(const GameObject& o) {
  auto* g = o.GetComponent<CanvasGroup>();
  return g && g->enabled() && !g->blocksRaycasts;
}

// Searches children last to first, before the object itself, so the topmost hit wins. Rects are
// relative to the parent: a child at x 10 under a parent at 100 starts at 110. Right and bottom
// edges are excluded, so adjoining rects never both claim a point. Children may be hit outside
// their parent's rect, except under a scroll view.
GameObject* HitNode(GameObject* o, float originX, float originY, UiPoint p) {
  if (!o->alive() || !o->activeSelf() || LetsPointsThrough(*o)) return nullptr;
  const float x = originX + o->rect.x, y = originY + o->rect.y;
  const bool inside = p.x >= x && p.x < x + o->rect.w && p.y >= y && p.y < y + o->rect.h;
  // A scroll view's content is reachable only through its window.
  if (!inside) {
    auto* view = o->GetComponent<ScrollView>();
    if (view && view->enabled()) return nullptr;
  }
  const auto& kids = o->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (GameObject* hit = HitNode(*it, x, y, p)) return hit;
  return inside && TakesPointer(*o) ? o : nullptr;
}

}  // namespace

GameObject* HitTest(const Engine& engine, UiPoint p) {
  auto roots = engine.Roots();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    if (GameObject* hit = HitNode(*it, 0, 0, p)) return hit;
  return nullptr;
}

ScrollView* ScrollViewAt(const Engine& engine, UiPoint p) {
  for (GameObject* o = HitTest(engine, p); o; o = o->parent())
    if (auto* v = o->GetComponent<ScrollView>(); v && v->enabled()) return v;
  return nullptr;
}

// Climbing lets a press on an image inside a button reach the button. A control that is not
// interactable is still returned, so the press does not pass to one further up.
Selectable* SelectableAt(const Engine& engine, UiPoint p) {
  for (GameObject* o = HitTest(engine, p); o; o = o->parent()) {
    for (const auto& c : o->components())
      if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->alive() && s->enabled()) return s;
  }
  return nullptr;
}

// Drops a cached field that was blurred or hidden, then searches, which also finds a field focused
// without going through the router.
InputField* InputRouter::focused() {
  if (focused_ && focused_->isFocused() && focused_->isActiveAndEnabled()) return focused_.get();
  focused_ = nullptr;
  for (InputField* f : engine_.FindObjectsOfType<InputField>())
    if (f->isFocused() && f->isActiveAndEnabled()) {
      focused_ = f;
      return f;
    }
  return nullptr;
}

void InputRouter::BlurAllExcept(InputField* keep) {
  // Includes hidden inputs: one that was hidden while focused still holds its focus flag.
  std::vector<InputField*> all;
  for (GameObject* root : engine_.Roots()) root->GetComponentsInChildren(all, true);
  for (InputField* f : all)
    if (f != keep && f->isFocused()) f->Blur();
  // `keep` may not hold the focus yet; callers then call Focus() and clear focused_ if it refuses.
  if (focused_.get() != keep) focused_ = keep;
}

// A slider at x 100, 200 wide, ranging 0 to 10, gives 2.5 at x 150. Positions beyond the ends
// clamp, and zero width gives minValue.
float InputRouter::SliderValueAt(const Slider& s, float x) const {
  UiRect r = WorldRect(s.gameObject());
  float t = r.w > 0 ? std::clamp((x - r.x) / r.w, 0.f, 1.f) : 0.f;
  return s.minValue + t * (s.maxValue - s.minValue);
}

void InputRouter::PointerDown(UiPoint p) {
  engine_.input().PointerDown(p.x, p.y);
  Selectable* target = SelectableAt(engine_, p);
  auto* field = dynamic_cast<InputField*>(target);
  BlurAllExcept(field);
  pressed_ = nullptr;
  dragging_ = nullptr;
  dragging_view_ = nullptr;
  dragStarted_ = false;
  // A press on a slider never scrolls the list around it.
  if (!dynamic_cast<Slider*>(target)) {
    dragging_view_ = ScrollViewAt(engine_, p);
    dragStartY_ = dragLastY_ = p.y;
  }
  if (field) {
    focused_ = field->Focus() ? field : nullptr;
  } else if (auto* slider = dynamic_cast<Slider*>(target)) {
    if (slider->Drag(SliderValueAt(*slider, p.x))) dragging_ = slider;
  } else if (target && target->IsInteractable()) {
    pressed_ = target;
  }
}

void InputRouter::PointerMove(UiPoint p) {
  engine_.input().PointerMove(p.x, p.y);
  if (dragging_) dragging_->Drag(SliderValueAt(*dragging_, p.x));
  if (dragging_view_ && engine_.input().GetMouseButton(0)) {
    if (!dragStarted_ && std::abs(p.y - dragStartY_) > kDragSlop) {
      // From here on the press is a drag of the list, not a click on what it started on.
      dragStarted_ = true;
      pressed_ = nullptr;
      dragLastY_ = dragStartY_;
    }
    // The first step is measured from the press point, so the slop is not lost: if the move that
    // crosses it goes from y 100 to 130, the list scrolls by 30.
    if (dragStarted_) {
      dragging_view_->Drag(p.y - dragLastY_);
      dragLastY_ = p.y;
    }
  }
}

void InputRouter::PointerUp(UiPoint p) {
  // A release far from the press with no move between still counts as a drag. This must precede
  // the engine's PointerUp, because PointerMove scrolls only while the button reads as held.
  if (dragging_view_ && !dragStarted_ && std::abs(p.y - dragStartY_) > kDragSlop) PointerMove(p);
  engine_.input().PointerUp(p.x, p.y);
  if (dragging_) dragging_->Drag(SliderValueAt(*dragging_, p.x));
  dragging_ = nullptr;
  if (dragging_view_ && dragStarted_) dragging_view_->Drag(p.y - dragLastY_);
  dragging_view_ = nullptr;
  dragStarted_ = false;
  Ref<Selectable> pressed = pressed_;
  pressed_ = nullptr;
  // A click needs the release on the same control; leaving it and returning still clicks unless a
  // list drag cleared pressed_.
  if (!pressed || SelectableAt(engine_, p) != pressed.get()) return;
  if (auto* b = dynamic_cast<Button*>(pressed.get()))
    b->Press();
  else if (auto* t = dynamic_cast<Toggle*>(pressed.get()))
    t->Press();
}

void InputRouter::Wheel(UiPoint p, float notches) {
  if (ScrollView* v = ScrollViewAt(engine_, p)) v->Wheel(notches);
}

void InputRouter::TextInput(const std::string& utf8) {
  if (InputField* f = focused()) f->Type(utf8);
}

void InputRouter::FocusNext() {
  std::vector<InputField*> fields;
  for (GameObject* root : engine_.Roots()) root->GetComponentsInChildren(fields);
  std::erase_if(fields, [](InputField* f) { return !f->IsInteractable(); });
  if (fields.empty()) return;
  auto at = std::find(fields.begin(), fields.end(), focused());
  // Wraps from the last field to the first, and starts at the first when none is focused.
  InputField* next = at == fields.end() || at + 1 == fields.end() ? fields.front() : *(at + 1);
  BlurAllExcept(next);
  focused_ = next->Focus() ? next : nullptr;
}

void InputRouter::KeyDown(Key key, bool repeat) {
  if (!repeat) engine_.input().PressKey(key);
  InputField* f = focused();
  switch (key) {
    case Key::Backspace:
      if (f) f->Backspace();
      break;
    case Key::Return:
      if (f && !repeat) {
        // Taken before the blur, so the button is pressed once no field has the focus.
        Ref<Button> submit = f->submitButton;
        BlurAllExcept(nullptr);
        if (submit) submit->Press();
      }
      break;
    case Key::Escape:
      if (f && !repeat) BlurAllExcept(nullptr);
      break;
    case Key::Tab:
      if (!repeat) FocusNext();
      break;
    default:
      break;
  }
}

void InputRouter::KeyUp(Key key) { engine_.input().ReleaseKey(key); }

bool InputRouter::SelectAll() {
  InputField* f = focused();
  return f && f->SelectAll();
}

std::optional<std::string> InputRouter::Copy() {
  InputField* f = focused();
  if (!f) return std::nullopt;
  std::string text = f->selectedText();
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> InputRouter::Cut() {
  InputField* f = focused();
  std::optional<std::string> text = Copy();
  // Copy() gave text, so a field is focused with a non-empty selection, which Backspace is relied
  // on to remove.
  if (text) f->Backspace();
  return text;
}

void InputRouter::Paste(std::string text) {
  // "ab\r\ncd" becomes "abcd". Erasing bytes cannot split a UTF-8 character, whose multibyte
  // sequences hold only bytes of 0x80 and above.
  std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
  if (!text.empty()) TextInput(text);
}

}  // namespace kestrova::shell
