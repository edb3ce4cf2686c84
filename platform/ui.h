// The UI widget model: components that the shell draws and that tests inspect and drive.
// User actions (Press, Focus, Type) go through the same checks a touch would: the widget must be
// shown, interactable, and not inside a group that blocks interaction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace kestrova {

// Decoded RGBA8 pixels.
struct Texture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::string name;
};

struct Sprite {
  std::shared_ptr<Texture> texture;
  std::string name;
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class TextAlign { Left, Center, Right };

class Text : public Component {
 public:
  std::string text;
  FontStyle fontStyle = FontStyle::Normal;
  Color color = Color::Black();
  int fontSize = 28;
  TextAlign alignment = TextAlign::Center;
  bool wrap = true;
  // A text too long for the object's rectangle is never drawn over its neighbours: it first
  // shrinks, down to minFontSize, and what still does not fit is cut and ends with "…". 0 picks
  // the default: wrapping labels shrink to three quarters of fontSize, one-line labels do not.
  int minFontSize = 0;
};

// Group transparency: alpha multiplies the subtree, and interaction can be switched off.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Shown, and no enclosing group blocks interaction.
bool CanReceiveInput(const Component& widget);

class Selectable : public Component {
 public:
  bool interactable = true;
  bool IsInteractable() const { return interactable && CanReceiveInput(*this); }
};

class Button : public Selectable {
 public:
  Event<> onClick;
  // A user's press: runs the click handlers when the button is shown and interactable.
  bool Press();
};

class InputField : public Selectable {
 public:
  enum class ContentType { Standard, Password, EmailAddress, IntegerNumber, DecimalNumber };
  ContentType contentType = ContentType::Standard;
  int characterLimit = 0;  // 0: none
  std::string placeholder;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Sets the text and fires onValueChanged when it changed (code and users alike).
  void SetText(const std::string& value);
  void SetTextWithoutNotify(const std::string& value) { text_ = value; }
  // What the screen shows: a password shows one '*' per character.
  std::string displayText() const;

  bool isFocused() const { return focused_; }
  // User actions.
  bool Focus();
  void Blur();  // fires onEndEdit
  // Appends at the caret (the end), within characterLimit; replaces the selection when there is one.
  bool Type(const std::string& utf8);
  bool Backspace();  // deletes the selection, or the last character

  // Selection: all of the text or none of it (the caret stays at the end). Focusing, blurring and
  // setting the text clear it.
  bool SelectAll();  // a user's Ctrl+A; false without focus
  bool hasSelection() const { return selected_ && !text_.empty(); }
  // What Ctrl+C copies: the selection, or "" when there is none or this is a password field
  // (whose text never leaves it).
  std::string selectedText() const;
  // The button that Enter presses while this field has focus (the form's main button).
  Ref<Button> submitButton;
  void ActivateInputField() { Focus(); }
  void DeactivateInputField() { Blur(); }

  int caret = 0;  // byte offset, kept at the end by Type/Backspace

 private:
  std::string text_;
  bool focused_ = false;
  bool selected_ = false;
};

class Toggle : public Selectable {
 public:
  Event<bool> onValueChanged;
  bool isOn() const { return isOn_; }
  void SetIsOn(bool value);  // fires onValueChanged when it changed
  void SetIsOnWithoutNotify(bool value) { isOn_ = value; }
  bool Press();  // a user's tap flips it

 private:
  bool isOn_ = false;
};

class Slider : public Selectable {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Event<float> onValueChanged;
  float value() const { return value_; }
  void SetValue(float v);  // clamped (and rounded when wholeNumbers); fires when it changed
  void SetValueWithoutNotify(float v);
  bool Drag(float v);  // a user's drag

 private:
  float Clamp(float v) const;
  float value_ = 0;
};

class Image : public Component {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();
  float fillAmount = 1;
};

class RawImage : public Component {
 public:
  std::shared_ptr<Texture> texture;
  Color color = Color::White();
};

// A vertical list that scrolls. This component's object is the visible window; `content` is a
// child placed at the window's top-left whose rect.y the view owns (it is -scrollY()). The items
// go inside `content`, laid out from its top (by hand or by a layout component). What lies
// outside the window's rectangle is neither drawn nor hit by the pointer.
//
// The content's height is the larger of its rect.h and the bottom of its lowest shown child, so a
// list that grows or shrinks needs no bookkeeping: each Update keeps the offset within range.
// Users scroll with the mouse wheel and by dragging (the shell's InputRouter calls Wheel and
// Drag); code and buttons call ScrollTo, ScrollBy, PageUp and PageDown. Buttons put in
// `pageUpButton` and `pageDownButton` are wired to PageUp and PageDown when the view starts and
// are interactable only while there is something to scroll to in their direction.
class ScrollView : public Component {
 public:
  Ref<GameObject> content;
  Ref<Button> pageUpButton;
  Ref<Button> pageDownButton;
  float wheelStep = 64;         // units per wheel notch
  Event<float> onValueChanged;  // the new scrollY, whenever it changes

  float scrollY() const { return offset_; }
  float viewHeight() const { return gameObject().rect.h; }
  float ContentHeight() const;
  float maxScroll() const;
  bool canScrollUp() const { return offset_ > 0.5f; }
  bool canScrollDown() const { return offset_ < maxScroll() - 0.5f; }

  // Programmatic scrolling: clamped to [0, maxScroll()]; works whether or not the view is shown.
  void ScrollTo(float y);
  void ScrollBy(float dy) { ScrollTo(offset_ + dy); }
  // One window's height less a little overlap, so the row at the edge stays in sight.
  void PageDown() { ScrollBy(PageStep()); }
  void PageUp() { ScrollBy(-PageStep()); }
  // Scrolls as little as needed for `item` (a descendant of `content`) to be wholly in view.
  void ScrollIntoView(const GameObject& item);

  // User actions: refused (false) while the view cannot receive input.
  // `notches` > 0 moves towards the end of the list.
  bool Wheel(float notches);
  // A drag moved the pointer by `dy` units since the last call (down the screen is positive,
  // which shows what is above).
  bool Drag(float dy);

  void Start() override;
  void Update() override;

 private:
  float PageStep() const;
  void Apply();
  float offset_ = 0;
};

// Stacks the shown children of its object from the top, one below the other with `spacing`
// between them, each as high as its own rect.h (or `itemHeight` when that is set). It lays them
// out again whenever one comes, goes, hides, shows or changes height, so rows can be added and
// removed freely; inside a ScrollView's content it makes the list the view scrolls.
class VerticalLayout : public Component {
 public:
  float spacing = 0;
  float itemHeight = 0;  // 0: each child's own height

  void Update() override;
  // Lays the children out now (Update does it when something changed).
  void Layout();
};

// A point in reference-resolution units.
struct UiPoint {
  float x = 0, y = 0;
};
// The object's rectangle in absolute reference units: rects are relative to the parent, so its
// ancestors' offsets are added. (Hit-testing is the shell's: platform/shell/input_router.h.)
UiRect WorldRect(const GameObject& obj);

}  // namespace kestrova
