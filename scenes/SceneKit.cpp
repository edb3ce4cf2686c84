/*
 * Builds scene widgets in layers: the builders all go through Node, which creates the object under
 * its parent and sets its rectangle, and Panel adds a coloured Image on top of that. Buttons and
 * input fields are a Panel plus their component, while toggles and lists start from a bare Node
 * and add children. Each builder returns the part its caller goes on to wire up: the component for
 * a widget, the content object for a list.
 */
#include "scenes/SceneKit.h"

namespace kestrova::scenekit {

GameObject* Node(Engine& e, GameObject* parent, const std::string& name, UiRect rect) {
  GameObject* go = e.CreateObject(name, parent);
  go->rect = rect;
  return go;
}

GameObject* Panel(Engine& e, GameObject* parent, const std::string& name, UiRect rect, Color color, bool active) {
  GameObject* go = Node(e, parent, name, rect);
  go->AddComponent<Image>()->color = color;
  if (!active) go->SetActive(false);
  return go;
}

Text* Label(Engine& e, GameObject* parent, const std::string& name, const std::string& text, UiRect rect,
            int fontSize, Color color, FontStyle style, TextAlign align) {
  Text* t = Node(e, parent, name, rect)->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->fontStyle = style;
  t->alignment = align;
  return t;
}

Button* MakeButton(Engine& e, GameObject* parent, const std::string& name, const std::string& label, UiRect rect,
                   Color color) {
  GameObject* go = Panel(e, parent, name, rect, color);
  Button* b = go->AddComponent<Button>();
  // The label covers the whole button, so its rectangle starts at 0, 0 in the button's own
  // coordinates. ButtonLabel looks it up by the name "Text", so the two must change together.
  Label(e, go, "Text", label, {0, 0, rect.w, rect.h}, 24, TextOn(color), FontStyle::Bold);
  return b;
}

InputField* MakeInput(Engine& e, GameObject* parent, const std::string& name, const std::string& placeholder,
                      UiRect rect, InputField::ContentType type) {
  GameObject* go = Panel(e, parent, name, rect, palette::kInputBackground);
  InputField* f = go->AddComponent<InputField>();
  f->placeholder = placeholder;
  f->contentType = type;
  return f;
}

Toggle* MakeToggle(Engine& e, GameObject* parent, const std::string& name, const std::string& label, UiRect rect) {
  GameObject* go = Node(e, parent, name, rect);
  Toggle* t = go->AddComponent<Toggle>();
  // Centres the 32-unit box vertically: in a row 56 high it starts at y = 12. The label begins at
  // x = 44, 12 units past the box.
  Panel(e, go, "Box", {0, (rect.h - 32) / 2, 32, 32}, palette::kInputBackground);
  Label(e, go, "Label", label, {44, 0, rect.w - 44, rect.h}, 20, palette::kText, FontStyle::Normal, TextAlign::Left);
  return t;
}

GameObject* ScrollList(Engine& e, GameObject* parent, const std::string& name, UiRect rect, float gap,
                       Button* pageUp, Button* pageDown, ScrollView** viewOut) {
  GameObject* viewObj = Node(e, parent, name, rect);
  auto* view = viewObj->AddComponent<ScrollView>();
  GameObject* content = Node(e, viewObj, "Content", {0, 0, rect.w, 0});
  content->AddComponent<VerticalLayout>()->spacing = gap;
  view->content = content;
  view->pageUpButton = pageUp;
  view->pageDownButton = pageDown;
  if (viewOut) *viewOut = view;
  return content;
}

Text* ButtonLabel(Button* button) {
  // The result is null for a null button and for one with no "Text" child, so callers that
  // dereference it directly must pass a button from MakeButton.
  if (!button) return nullptr;
  GameObject* t = button->gameObject().FindChild("Text");
  return t ? t->GetComponent<Text>() : nullptr;
}

}  // namespace kestrova::scenekit
