/*
 * Holds the state and input rules of the widgets. Input methods such as Press, Drag and Wheel
 * return false when the widget may not take input, while setters such as SetText, SetIsOn and
 * ScrollTo work regardless. Change events fire after the new state is stored and only if it
 * differs, so listeners read the new value. Rects are relative to the parent: ScrollView shifts
 * its content, VerticalLayout stacks children, and WorldRect adds up the chain.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

// One CanvasGroup with either flag off, on the widget's own object or any ancestor, blocks it.
bool CanReceiveInput(const Component& widget) {
  if (!widget.isActiveAndEnabled()) return false;
  for (const GameObject* o = &widget.gameObject(); o; o = o->parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && (!g->interactable || !g->blocksRaycasts)) return false;
  return true;
}

bool Button::Press() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

namespace {
// UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts characters.
bool IsContinuation(unsigned char ch) { return (ch & 0xC0) == 0x80; }

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char ch : s)
    if (!IsContinuation(ch)) ++n;
  return n;
}

// The bytes of the first `maxChars` characters of `s`: a cut never splits a character.
size_t Utf8PrefixBytes(const std::string& s, size_t maxChars) {
  // For "aéb" (4 bytes) and maxChars 2, the lead byte of "b" is reached with chars at 2, so the
  // result is 3.
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (!IsContinuation(static_cast<unsigned char>(s[i])) && chars++ == maxChars) return i;
  return s.size();
}
}  // namespace

void InputField::SetText(const std::string& value) {
  std::string v = value;
  // The limit counts characters, as typing does.
  if (characterLimit > 0) v.resize(Utf8PrefixBytes(v, static_cast<size_t>(characterLimit)));
  selected_ = false;
  if (v == text_) return;
  text_ = v;
  caret = static_cast<int>(text_.size());
  onValueChanged.Invoke(text_);
}

bool InputField::SelectAll() {
  if (!focused_) return false;
  selected_ = !text_.empty();
  return true;
}

std::string InputField::selectedText() const {
  if (!hasSelection() || contentType == ContentType::Password) return "";
  return text_;
}

std::string InputField::displayText() const {
  if (contentType == ContentType::Password) return std::string(Utf8Length(text_), '*');
  return text_;
}

bool InputField::Focus() {
  if (!IsInteractable()) return false;
  focused_ = true;
  selected_ = false;
  caret = static_cast<int>(text_.size());
  return true;
}

void InputField::Blur() {
  if (!focused_) return;
  focused_ = false;
  selected_ = false;
  onEndEdit.Invoke(text_);
}

// True means the field took the keystroke, even if the filter or the limit left the text
// unchanged.
bool InputField::Type(const std::string& utf8) {
  if (!focused_ && !Focus()) return false;
  // Typing over a selection replaces it.
  const bool replacing = hasSelection();
  std::string next = replacing ? std::string() : text_;
  size_t chars = Utf8Length(next);
  bool added = false;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char lead = utf8[i];
    // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A stray byte counts as one, so
    // the loop always advances.
    size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    std::string ch = utf8.substr(i, len);
    i += len;
    if (characterLimit > 0 && chars + 1 > static_cast<size_t>(characterLimit)) break;
    // A minus passes only as the first character: typing "1-2" into an empty field gives "12".
    if (contentType == ContentType::IntegerNumber &&
        !(ch.size() == 1 && ((ch[0] >= '0' && ch[0] <= '9') || (ch[0] == '-' && next.empty()))))
      continue;
    next += ch;
    chars += Utf8Length(ch);
    added = true;
  }
  if (replacing && !added) return true;  // nothing typed that the field takes: the selection stays
  selected_ = false;
  if (next == text_) return true;
  text_ = next;
  caret = static_cast<int>(text_.size());
  onValueChanged.Invoke(text_);
  return true;
}

bool InputField::Backspace() {
  if (!focused_ || text_.empty()) return false;
  if (hasSelection()) {
    selected_ = false;
    text_.clear();
    caret = 0;
    onValueChanged.Invoke(text_);
    return true;
  }
  // Steps back to the lead byte, so "aé" loses both bytes of "é".
  size_t cut = text_.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
  text_.resize(cut);
  caret = static_cast<int>(text_.size());
  onValueChanged.Invoke(text_);
  return true;
}

void Toggle::SetIsOn(bool value) {
  if (value == isOn_) return;
  isOn_ = value;
  onValueChanged.Invoke(isOn_);
}

bool Toggle::Press() {
  if (!IsInteractable()) return false;
  SetIsOn(!isOn_);
  return true;
}

float Slider::Clamp(float v) const {
  // std::clamp needs the lower bound first, and minValue may be the larger one.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValue(float v) {
  v = Clamp(v);
  if (v == value_) return;
  value_ = v;
  onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clamp(v); }

bool Slider::Drag(float v) {
  if (!IsInteractable()) return false;
  SetValue(v);
  return true;
}

float ScrollView::ContentHeight() const {
  if (!content) return 0;
  float h = content->rect.h;
  for (const GameObject* child : content->children())
    if (child->alive() && child->activeSelf()) h = std::max(h, child->rect.y + child->rect.h);
  return h;
}

float ScrollView::maxScroll() const { return std::max(0.f, ContentHeight() - viewHeight()); }

// Pages overlap by a tenth: a view 200 high moves by 180.
float ScrollView::PageStep() const { return std::max(1.f, viewHeight() * 0.9f); }

void ScrollView::Apply() {
  if (content) content->rect.y = -offset_;
}

void ScrollView::ScrollTo(float y) {
  float next = std::clamp(y, 0.f, maxScroll());
  // std::clamp lets NaN through, which would otherwise stick in offset_.
  if (!std::isfinite(next)) next = 0;
  bool changed = next != offset_;
  offset_ = next;
  Apply();
  if (changed) onValueChanged.Invoke(offset_);
}

void ScrollView::ScrollIntoView(const GameObject& item) {
  if (!content) return;
  float top = item.rect.y;
  // Stops below the content, whose own y holds the scroll offset, so `top` is in content
  // coordinates.
  for (const GameObject* p = item.parent(); p && p != content.get(); p = p->parent()) top += p->rect.y;
  // With a view of 100 at offset 0, an item at 150 with height 30 ends at 180 and scrolls to 80.
  // An item taller than the view aligns its top instead.
  const float bottom = top + item.rect.h;
  if (top < offset_)
    ScrollTo(top);
  else if (bottom > offset_ + viewHeight())
    ScrollTo(std::min(top, bottom - viewHeight()));
}

bool ScrollView::Wheel(float notches) {
  if (!CanReceiveInput(*this)) return false;
  ScrollBy(notches * wheelStep);
  return true;
}

bool ScrollView::Drag(float dy) {
  if (!CanReceiveInput(*this)) return false;
  ScrollBy(-dy);
  return true;
}

void ScrollView::Start() {
  Ref<ScrollView> self = this;
  if (pageUpButton) pageUpButton->onClick.AddListener([self] {
      if (self) self->PageUp();
    });
  if (pageDownButton) pageDownButton->onClick.AddListener([self] {
      if (self) self->PageDown();
    });
  Update();
}

void ScrollView::Update() {
  // The content may have grown or shrunk since the last frame.
  ScrollTo(offset_);
  if (pageUpButton) pageUpButton->interactable = canScrollUp();
  if (pageDownButton) pageDownButton->interactable = canScrollDown();
}

void VerticalLayout::Layout() {
  float y = 0;
  for (GameObject* child : gameObject().children()) {
    if (!child->alive() || !child->activeSelf()) continue;
    if (itemHeight > 0) child->rect.h = itemHeight;
    child->rect.y = y;
    y += child->rect.h + spacing;
  }
}

// Compares before writing. The height and spacing rules must match those in Layout, or Layout
// would run on every Update.
void VerticalLayout::Update() {
  float y = 0;
  for (GameObject* child : gameObject().children()) {
    if (!child->alive() || !child->activeSelf()) continue;
    const float h = itemHeight > 0 ? itemHeight : child->rect.h;
    if (child->rect.y != y || child->rect.h != h) return Layout();
    y += h + spacing;
  }
}

// A scrolled content's negative y is part of the sum, so items in a ScrollView come out at their
// scrolled position.
UiRect WorldRect(const GameObject& obj) {
  UiRect r = obj.rect;
  for (const GameObject* p = obj.parent(); p; p = p->parent()) {
    r.x += p->rect.x;
    r.y += p->rect.y;
  }
  return r;
}

}  // namespace kestrova
