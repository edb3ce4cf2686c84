// Small builders for the widgets that scenes are made of. Rectangles are in reference units of a
// 540 x 960 portrait screen, relative to the parent.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/Theme.h"

namespace kestrova::scenekit {

inline constexpr float kWidth = 540;
inline constexpr float kHeight = 960;

// A plain object with a rectangle.
GameObject* Node(Engine& e, GameObject* parent, const std::string& name, UiRect rect);
// A filled rectangle (an Image with a colour); `active` false creates it hidden.
GameObject* Panel(Engine& e, GameObject* parent, const std::string& name, UiRect rect, Color color,
                  bool active = true);
Text* Label(Engine& e, GameObject* parent, const std::string& name, const std::string& text, UiRect rect,
            int fontSize = 26, Color color = palette::kText, FontStyle style = FontStyle::Normal,
            TextAlign align = TextAlign::Center);
// A button with a background and a child label named "Text".
Button* MakeButton(Engine& e, GameObject* parent, const std::string& name, const std::string& label, UiRect rect,
                   Color color = palette::kButton);
InputField* MakeInput(Engine& e, GameObject* parent, const std::string& name, const std::string& placeholder,
                      UiRect rect, InputField::ContentType type = InputField::ContentType::Standard);
Toggle* MakeToggle(Engine& e, GameObject* parent, const std::string& name, const std::string& label, UiRect rect);
// A list that scrolls (wheel, drag, and the two page buttons when given): a ScrollView at `rect`
// named `name`, with a child "Content" whose shown children are stacked from the top with `gap`
// between them. Put the rows into the returned content; `viewOut` receives the view.
GameObject* ScrollList(Engine& e, GameObject* parent, const std::string& name, UiRect rect, float gap = 0,
                       Button* pageUp = nullptr, Button* pageDown = nullptr, ScrollView** viewOut = nullptr);
// The label of a button made by MakeButton.
Text* ButtonLabel(Button* button);

}  // namespace kestrova::scenekit
