// The screen's fingerprint changes with everything the renderer draws and stays put otherwise,
// so the shell redraws exactly the frames that differ.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/shell/screen_signature.h"
#include "platform/ui.h"

namespace kestrova::shell {
namespace {

// Builds one small canvas holding a widget of each kind the tests change, and keeps raw pointers
// to them so that a test can alter a single property. Each test gets a freshly built tree, so
// changes made in one do not reach the other.
class Signature : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas = engine.CreateObject("Canvas");
    canvas->rect = {0, 0, 540, 960};
    panel = engine.CreateObject("Panel", canvas);
    panel->rect = {10, 10, 200, 100};
    image = panel->AddComponent<Image>();
    label = engine.CreateObject("Label", panel)->AddComponent<Text>();
    label->text = "12:00:01";
    GameObject* f = engine.CreateObject("Field", canvas);
    field = f->AddComponent<InputField>();
    toggle = engine.CreateObject("Toggle", canvas)->AddComponent<Toggle>();
    slider = engine.CreateObject("Slider", canvas)->AddComponent<Slider>();
    button = engine.CreateObject("Button", canvas)->AddComponent<Button>();
    group = canvas->AddComponent<CanvasGroup>();
    GameObject* list = engine.CreateObject("List", canvas);
    list->rect = {0, 500, 540, 100};
    view = list->AddComponent<ScrollView>();
    view->content = engine.CreateObject("Content", list);
    GameObject* row = engine.CreateObject("Row", view->content.get());
    // The row is 400 high in a list 100 high, which leaves 300 to scroll. Without that surplus
    // ScrollTo(100) would be clamped to 0 and the scrolling case would change nothing.
    row->rect = {0, 0, 540, 400};
  }
  // The time is fixed by default, so two calls differ only through the tree or the pressed widget,
  // even while a focused input has a blinking caret.
  uint64_t Now(const Selectable* pressed = nullptr, double t = 0.1) { return ScreenSignature(engine, pressed, t); }

  VirtualClock clock;
  // Members are initialised in declaration order, so the clock has to stay above the engine that
  // is built from it.
  Engine engine{clock};
  GameObject* canvas = nullptr;
  GameObject* panel = nullptr;
  Image* image = nullptr;
  Text* label = nullptr;
  InputField* field = nullptr;
  Toggle* toggle = nullptr;
  Slider* slider = nullptr;
  Button* button = nullptr;
  CanvasGroup* group = nullptr;
  ScrollView* view = nullptr;
};

TEST_F(Signature, EveryDrawnChangeChangesItAndNothingElseDoes) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The cases run in this order on the same tree and are never undone. The image is switched off
  // only after its colour, fill and sprite have been tried, and the panel holding the label and
  // image hides last.
  const Case cases[] = {
      {"a countdown ticks", [&] { label->text = "12:00:00"; }},
      {"a label's colour", [&] { label->color = Color::Rgb(255, 0, 0); }},
      {"a label's size", [&] { label->fontSize = 12; }},
      {"an image's colour", [&] { image->color = Color::Rgb(1, 2, 3); }},
      {"an image's fill", [&] { image->fillAmount = 0.5f; }},
      {"a new sprite", [&] {
         image->sprite = std::make_shared<Sprite>();
         image->sprite->texture = std::make_shared<Texture>();
       }},
      {"a panel moves", [&] { panel->rect.x += 1; }},
      {"a component is switched off", [&] { image->set_enabled(false); }},
      {"a new object", [&] { engine.CreateObject("New", panel); }},
      {"typing", [&] { field->SetText("a"); }},
      {"focus", [&] { field->Focus(); }},
      {"a toggle", [&] { toggle->SetIsOn(true); }},
      {"a slider", [&] { slider->SetValue(0.5f); }},
      {"a button that cannot be used", [&] { button->interactable = false; }},
      {"a group's alpha", [&] { group->alpha = 0.5f; }},
      {"the list scrolls", [&] { view->ScrollTo(100); }},
      {"the screen turns", [&] { engine.set_orientation(ScreenOrientation::LandscapeLeft); }},
      {"a panel hides", [&] { panel->SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken afresh for each case, so a change is compared with the state the earlier cases left,
    // not with the starting screen.
    const uint64_t before = Now();
    EXPECT_EQ(Now(), before) << "stable while nothing changes";
    c.change();
    EXPECT_NE(Now(), before);
  }
  // Time alone changes nothing without a focused input; the held button does.
  field->Blur();
  // The focus case left the field focused, so without the Blur its caret would make these two
  // times differ.
  EXPECT_EQ(Now(nullptr, 0.1), Now(nullptr, 0.9));
  EXPECT_NE(Now(button), Now(nullptr));
}

TEST_F(Signature, AFocusedInputsCaretBlinks) {
  field->Focus();
  EXPECT_EQ(Now(nullptr, 0.1), Now(nullptr, 0.5)) << "on for the first 0.55 s";
  EXPECT_NE(Now(nullptr, 0.1), Now(nullptr, 0.6)) << "then off";
  // 1.1 s is two spans of 0.55 s, so the caret is on again and the signature returns to its
  // earlier value.
  EXPECT_EQ(Now(nullptr, 0.1), Now(nullptr, 1.1));
}

}  // namespace
}  // namespace kestrova::shell
