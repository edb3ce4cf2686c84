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
  bool Type(const std::string& utf8);  // appends at the caret (the end), within characterLimit
  bool Backspace();
  void ActivateInputField() { Focus(); }
  void DeactivateInputField() { Blur(); }

  int caret = 0;  // byte offset, kept at the end by Type/Backspace

 private:
  std::string text_;
  bool focused_ = false;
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

// A point in reference-resolution units.
struct UiPoint {
  float x = 0, y = 0;
};
// The object's rectangle in absolute reference units: rects are relative to the parent, so its
// ancestors' offsets are added. (Hit-testing is the shell's: platform/shell/input_router.h.)
UiRect WorldRect(const GameObject& obj);

}  // namespace kestrova
