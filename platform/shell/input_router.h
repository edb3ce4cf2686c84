// Pointer and keyboard events in reference units, turned into the widget model's user actions.
//
// Hit-testing: the topmost shown object under the point takes it. Objects are tested in the
// reverse of the drawing order (children after their parent, later siblings above earlier ones).
// An object takes the pointer when it has an enabled Image, RawImage or Selectable; an Image
// blocks even when its colour is fully transparent, and a Text never does, so a label on top of
// a button lets the press through to the button. A CanvasGroup with blocksRaycasts off lets
// points through its whole subtree. From the object hit, the press goes to the nearest Selectable
// on it or above it; an object with none (a backdrop) swallows the press.
//
// Keys: Return presses the focused input's submitButton (after ending its editing), or just ends
// the editing when it has none; Escape ends the editing; Tab moves to the next input.
//
// Actions: a press on a Button or Toggle counts when the pointer is released over the same
// widget; a press on an InputField focuses it; a press anywhere else blurs the focused input; a
// Slider follows the pointer while it is held.
//
// Scroll views: a ScrollView's object takes the pointer like an Image (so a gap between rows is
// still the list), and points outside its rectangle never reach its content. A press inside a
// scroll view that moves more than kDragSlop units up or down becomes a drag of the list: the
// list follows the pointer and the press no longer counts as a click. The wheel scrolls the
// innermost scroll view under the pointer. Touches arrive as the primary pointer. The
// primary pointer and the keys that InputState knows are reported to engine.input() as well, so
// components can read them.
#pragma once

#include <optional>
#include <string>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace kestrova::shell {

// The topmost object that takes the pointer at `p` (reference units), or null.
GameObject* HitTest(const Engine& engine, UiPoint p);
// The innermost ScrollView that contains the topmost object at `p`, or null.
ScrollView* ScrollViewAt(const Engine& engine, UiPoint p);
// The Selectable that a press at `p` reaches, or null.
Selectable* SelectableAt(const Engine& engine, UiPoint p);

class InputRouter {
 public:
  explicit InputRouter(Engine& engine) : engine_(engine) {}

  void PointerDown(UiPoint p);
  void PointerMove(UiPoint p);
  void PointerUp(UiPoint p);
  // The mouse wheel at `p`: `notches` > 0 scrolls towards the end of the list.
  void Wheel(UiPoint p, float notches);
  // Text typed on the keyboard (UTF-8), for the focused input.
  void TextInput(const std::string& utf8);
  // `repeat` marks the keyboard's auto-repeat: it edits text but is not a new key press.
  void KeyDown(Key key, bool repeat = false);
  void KeyUp(Key key);
  // Clipboard keys for the focused input. Copy and Cut return what goes on the clipboard, or
  // nothing when there is no selection (or the field is a password field); Paste types the
  // text with its line breaks removed, over the selection.
  bool SelectAll();
  std::optional<std::string> Copy();
  std::optional<std::string> Cut();
  void Paste(std::string text);

  // The focused input that receives text: the one focused by a press, or one focused by code.
  InputField* focused();
  // The widget held under the pointer (shown pressed), if any.
  Selectable* pressed() const { return pressed_.get(); }
  // The scroll view being dragged, if any.
  ScrollView* scrolling() const { return dragging_view_ && dragStarted_ ? dragging_view_.get() : nullptr; }

  static constexpr float kDragSlop = 8;

 private:
  void BlurAllExcept(InputField* keep);
  void FocusNext();
  float SliderValueAt(const Slider& s, float x) const;

  Engine& engine_;
  Ref<InputField> focused_;
  Ref<Selectable> pressed_;
  Ref<Slider> dragging_;
  Ref<ScrollView> dragging_view_;  // the view under the press, until it is released
  bool dragStarted_ = false;
  float dragStartY_ = 0, dragLastY_ = 0;
};

}  // namespace kestrova::shell
