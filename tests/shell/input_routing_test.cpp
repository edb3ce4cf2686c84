// Window coordinates to widgets, and the user actions the router makes of pointer and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/shell/input_router.h"
#include "platform/shell/viewport.h"
#include "platform/ui.h"

namespace kestrova::shell {
namespace {

// ---------------------------------------------------------------------------------------------
// Letterboxing

struct FitCase {
  const char* name;
  // Selects the reference screen: 960 x 540 when true, 540 x 960 when false.
  bool landscape;
  float windowW, windowH;
  // The expected scale is the smaller of the two window-to-reference ratios, and each offset is
  // half of the space left over. For portrait content in 1920 x 1080 the ratios are 3.56 and
  // 1.125; at 1.125 the screen is 607.5 wide, which leaves (1920 - 607.5) / 2 = 656.25 on the
  // left.
  float scale, offsetX, offsetY;
};

// The instantiation below puts "Windows/" before this suite's name, which keeps it apart from the
// plain TEST that also uses the name ViewportFit.
class ViewportFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ViewportFit, ScalesAndCentresTheReferenceScreen) {
  const FitCase& c = GetParam();
  Viewport v = Viewport::Fit(c.landscape, c.windowW, c.windowH);
  EXPECT_FLOAT_EQ(v.scale, c.scale);
  EXPECT_FLOAT_EQ(v.offsetX, c.offsetX);
  EXPECT_FLOAT_EQ(v.offsetY, c.offsetY);
  // The corners of the reference screen land on the corners of the fitted area and back.
  UiRect area = v.Area();
  // Area() is in window coordinates, bars excluded, so its corners must map to (0, 0) and to the
  // full reference size. The tolerance allows for float rounding in the division by the scale.
  UiPoint topLeft = v.ToReference(area.x, area.y);
  UiPoint bottomRight = v.ToReference(area.x + area.w, area.y + area.h);
  EXPECT_NEAR(topLeft.x, 0, 1e-3);
  EXPECT_NEAR(topLeft.y, 0, 1e-3);
  EXPECT_NEAR(bottomRight.x, c.landscape ? 960 : 540, 1e-3);
  EXPECT_NEAR(bottomRight.y, c.landscape ? 540 : 960, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ViewportFit,
    ::testing::Values(FitCase{"Exact", false, 540, 960, 1, 0, 0}, FitCase{"Double", false, 1080, 1920, 2, 0, 0},
                      FitCase{"Half", false, 270, 480, 0.5f, 0, 0},
                      FitCase{"WideBarsLeftRight", false, 1000, 960, 1, 230, 0},
                      FitCase{"TallBarsTopBottom", false, 540, 1200, 1, 0, 120},
                      FitCase{"LandscapeExact", true, 960, 540, 1, 0, 0},
                      FitCase{"PortraitContentInLandscapeWindow", false, 1920, 1080, 1.125f, 656.25f, 0},
                      FitCase{"LandscapeContentInPortraitWindow", true, 540, 960, 0.5625f, 0, 328.125f}),
    [](const auto& info) { return std::string(info.param.name); });

// A window of size 0 gives no usable scale. The point must land far off the screen, because a
// result of (0, 0) would be the canvas's top left corner and would hit it.
TEST(ViewportFit, CollapsedWindowMapsNothingOnScreen) {
  Viewport v = Viewport::Fit(false, 0, 0);
  UiPoint p = v.ToReference(0, 0);
  EXPECT_LT(p.x, -1000);
}

// AutoRotation names no side, and it counts as portrait here.
TEST(Orientation, OnlyTheLandscapeOrientationsTurnTheScreen) {
  EXPECT_TRUE(IsLandscape(ScreenOrientation::LandscapeLeft));
  EXPECT_TRUE(IsLandscape(ScreenOrientation::LandscapeRight));
  EXPECT_FALSE(IsLandscape(ScreenOrientation::Portrait));
  EXPECT_FALSE(IsLandscape(ScreenOrientation::PortraitUpsideDown));
  EXPECT_FALSE(IsLandscape(ScreenOrientation::AutoRotation));
}

// ---------------------------------------------------------------------------------------------
// A small screen: a backdrop with a form on it, an overlay that lets points through, a hidden
// panel, a transparent blocker and a label that lies over a button.

class ScreenFixture : public ::testing::Test {
 protected:
  // The rect is relative to the parent: the email input at (0, 100) inside the form at (20, 100)
  // lies at world (20, 200). Siblings created later lie on top of earlier ones.
  GameObject* Obj(const std::string& name, GameObject* parent, UiRect r) {
    GameObject* o = engine.CreateObject(name, parent);
    o->rect = r;
    return o;
  }
  // The Image is what makes a plain object stop a point. The form, made with Obj() alone, lets
  // points fall through to the canvas.
  GameObject* Filled(const std::string& name, GameObject* parent, UiRect r, Color c = Color::White()) {
    GameObject* o = Obj(name, parent, r);
    o->AddComponent<Image>()->color = c;
    return o;
  }
  Button* MakeButton(const std::string& name, GameObject* parent, UiRect r) {
    GameObject* o = Filled(name, parent, r);
    auto* b = o->AddComponent<Button>();
    // The name is captured by value, because the listener runs long after this call has returned.
    b->onClick.AddListener([this, name] { clicks.push_back(name); });
    // The label covers the whole button, so a click on the button also checks that text does not
    // take the pointer.
    Obj(name + "Label", o, {0, 0, r.w, r.h})->AddComponent<Text>()->text = name;
    return b;
  }
  InputField* MakeInput(const std::string& name, GameObject* parent, UiRect r) {
    auto* f = Filled(name, parent, r)->AddComponent<InputField>();
    // Each finished edit is logged as "name=text", which lets the tests check both how often an
    // edit ended and with which value.
    f->onEndEdit.AddListener([this, name](const std::string& text) { endEdits.push_back(name + "=" + text); });
    return f;
  }

  void SetUp() override {
    // The backdrop fills the reference screen, so a point on the screen that meets nothing else
    // still hits "Canvas", and only points outside it hit nothing.
    canvas = Filled("Canvas", nullptr, {0, 0, 540, 960}, Color::Black());
    GameObject* form = Obj("Form", canvas, {20, 100, 500, 400});  // no graphic of its own
    ok = MakeButton("OkButton", form, {0, 0, 200, 60});           // world 20..220 x 100..160
    email = MakeInput("EmailInput", form, {0, 100, 500, 60});     // world 20..520 x 200..260
    password = MakeInput("PasswordInput", form, {0, 200, 500, 60});  // world 20..520 x 300..360
    password->contentType = InputField::ContentType::Password;
    // The toggle has no graphic of its own but still takes points over its full 300 x 50. The box
    // inside it covers only world 20..52 x 409..441.
    toggle = Obj("Agree", form, {0, 300, 300, 50})->AddComponent<Toggle>();  // world 20..320 x 400..450
    Filled("Box", &toggle->gameObject(), {0, 9, 32, 32});

    slider = Obj("Volume", canvas, {40, 600, 400, 40})->AddComponent<Slider>();  // world 40..440 x 600..640
    // With a range of 0 to 10 on a track 400 wide, 40 units of x make one unit of value.
    slider->minValue = 0;
    slider->maxValue = 10;

    // Points pass through the overlay, over the OK button, to the button.
    GameObject* overlay = Filled("Overlay", canvas, {0, 90, 540, 80}, Color::Rgb(0, 0, 0, 120));
    // The overlay spans y 90..170 and was created after the form, so it lies over the OK button at
    // 100..160. Without this flag it would take the button's clicks.
    overlay->AddComponent<CanvasGroup>()->blocksRaycasts = false;

    hidden = Filled("HiddenPanel", canvas, {0, 700, 540, 100});
    MakeButton("HiddenButton", hidden, {0, 0, 540, 100});
    // Hidden through the parent only: the button inside stays active itself and must still not be
    // hit.
    hidden->SetActive(false);

    second = MakeButton("SecondButton", canvas, {300, 700, 200, 60});  // world 300..500 x 700..760
    // A blocker with a fully transparent colour still takes the pointer.
    Filled("ClearBlocker", canvas, {400, 700, 140, 60}, Color{1, 1, 1, 0});
    // A loose label over the second button does not.
    Obj("LooseLabel", canvas, {300, 700, 100, 60})->AddComponent<Text>()->text = "over";
  }

  VirtualClock clock;
  Engine engine{clock};
  // Declared after the engine it refers to, so it is built later and destroyed earlier.
  InputRouter router{engine};
  GameObject* canvas = nullptr;
  GameObject* hidden = nullptr;
  Button* ok = nullptr;
  Button* second = nullptr;
  InputField* email = nullptr;
  InputField* password = nullptr;
  Toggle* toggle = nullptr;
  Slider* slider = nullptr;
  std::vector<std::string> clicks;
  std::vector<std::string> endEdits;

  // No tick lies between or after the two events: the router acts on widgets at once. The press
  // moves the focus, the release runs the click.
  void Click(float x, float y) {
    router.PointerDown({x, y});
    router.PointerUp({x, y});
  }
};

struct HitCase {
  const char* name;
  float x, y;
  const char* object;      // topmost object hit ("" for none)
  const char* selectable;  // object of the selectable reached ("" for none)
};

class HitTesting : public ScreenFixture, public ::testing::WithParamInterface<HitCase> {};

// The same point is asked two questions. HitTest gives the topmost object, and SelectableAt goes
// on from there to the widget it belongs to: the toggle's box is hit, but the toggle is reached.
TEST_P(HitTesting, FindsTheTopmostShownWidget) {
  const HitCase& c = GetParam();
  GameObject* hit = HitTest(engine, {c.x, c.y});
  EXPECT_EQ(hit ? hit->name() : "", c.object);
  Selectable* s = SelectableAt(engine, {c.x, c.y});
  EXPECT_EQ(s ? s->gameObject().name() : "", c.selectable);
}

// Rects include their left edge and exclude the right one: the OK button spans 20..220, so x = 20
// hits it and x = 220 does not. At (450, 730) the second button lies under the clear blocker; the
// search stops at the blocker, so no selectable is reached.
INSTANTIATE_TEST_SUITE_P(
    Points, HitTesting,
    ::testing::Values(
        HitCase{"ButtonThroughOverlayAndOwnLabel", 100, 130, "OkButton", "OkButton"},
        HitCase{"ButtonLeftEdgeIsInside", 20, 100, "OkButton", "OkButton"},
        HitCase{"ButtonRightEdgeIsOutside", 220, 130, "Canvas", ""},
        HitCase{"FormWithoutGraphicFallsToBackdrop", 400, 130, "Canvas", ""},
        HitCase{"InputField", 300, 230, "EmailInput", "EmailInput"},
        HitCase{"ToggleBoxReachesToggle", 30, 420, "Box", "Agree"},
        HitCase{"ToggleLabelAreaIsTheToggle", 200, 420, "Agree", "Agree"},
        HitCase{"SliderTrack", 240, 620, "Volume", "Volume"},
        HitCase{"HiddenPanelIsNotHit", 100, 750, "Canvas", ""},
        HitCase{"LabelOverButtonLetsItThrough", 350, 730, "SecondButton", "SecondButton"},
        HitCase{"TransparentImageBlocks", 450, 730, "ClearBlocker", ""},
        HitCase{"OutsideTheScreen", -5, 300, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenFixture, WindowPointsReachWidgetsThroughTheScaledViewport) {
  // A 1920 x 1080 desktop window: the portrait screen is scaled by 1.125 and centred.
  Viewport v = Viewport::Fit(false, 1920, 1080);
  // The button at world (20, 100), 200 x 60, becomes (678.75, 112.5), 225 x 67.5 in the window.
  // Its centre (791.25, 146.25) maps back to (120, 130).
  UiRect okOnWindow = v.ToWindow(WorldRect(ok->gameObject()));
  UiPoint centre = v.ToReference(okOnWindow.x + okOnWindow.w / 2, okOnWindow.y + okOnWindow.h / 2);
  EXPECT_EQ(SelectableAt(engine, centre), ok);
  // Inside the left bar, level with the button: nothing.
  EXPECT_EQ(HitTest(engine, v.ToReference(100, okOnWindow.y + 10)), nullptr);
}

TEST_F(ScreenFixture, GroupThatBlocksNothingLetsPointsPastItsWholeSubtree) {
  // The group sits on the form, the button's parent, so the flag has to work on descendants too.
  auto* group = ok->gameObject().parent()->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_EQ(HitTest(engine, {100, 130})->name(), "Canvas");
  // Turned back on without a tick: the flag counts from the very next hit test.
  group->blocksRaycasts = true;
  EXPECT_EQ(HitTest(engine, {100, 130})->name(), "OkButton");
}

TEST_F(ScreenFixture, LaterRootsAreAboveEarlierOnes) {
  // No parent makes this a second root, and being created after the canvas puts it above
  // everything in the canvas.
  GameObject* popup = Filled("Popup", nullptr, {0, 0, 540, 960});
  EXPECT_EQ(HitTest(engine, {100, 130}), popup);
  popup->SetActive(false);
  EXPECT_EQ(HitTest(engine, {100, 130})->name(), "OkButton");
}

// ---------------------------------------------------------------------------------------------
// Clicks

TEST_F(ScreenFixture, ClickRunsTheButtonOnceOnRelease) {
  router.PointerDown({100, 130});
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(router.pressed(), ok);
  // Released at another spot of the same button: small movements between press and release keep
  // the click.
  router.PointerUp({110, 140});
  EXPECT_EQ(clicks, std::vector<std::string>{"OkButton"});
  EXPECT_EQ(router.pressed(), nullptr);
}

TEST_F(ScreenFixture, ReleaseAwayFromThePressedButtonCancelsTheClick) {
  router.PointerDown({100, 130});
  // The second button does not run either, since it never got the press.
  router.PointerUp({350, 730});  // over the second button
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ScreenFixture, ButtonThatCannotBeUsedIgnoresClicks) {
  ok->interactable = false;
  Click(100, 130);
  // Restored so that the second click is refused by the parent's group alone and not by the
  // button's own flag.
  ok->interactable = true;
  ok->gameObject().parent()->AddComponent<CanvasGroup>()->interactable = false;
  Click(100, 130);
  EXPECT_TRUE(clicks.empty());
}

// The press was accepted, so the button's state has to be looked at again on release.
TEST_F(ScreenFixture, ButtonHiddenBetweenPressAndReleaseDoesNotRun) {
  router.PointerDown({100, 130});
  ok->gameObject().SetActive(false);
  router.PointerUp({100, 130});
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ScreenFixture, ToggleFlipsOnEachClick) {
  std::vector<bool> values;
  toggle->onValueChanged.AddListener([&](bool v) { values.push_back(v); });
  // The first click lands on the box and the second on the empty part beside it. Both belong to
  // the toggle, which starts off and so goes on, then off.
  Click(30, 420);
  Click(200, 420);
  EXPECT_EQ(values, (std::vector<bool>{true, false}));
}

// The x positions of press, move and release, then whether the slider keeps to whole numbers, and
// the value expected after the release.
struct SliderCase {
  float downX, moveX, upX;
  bool whole;
  float expected;
};

class SliderDrag : public ScreenFixture, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderDrag, FollowsThePointerAlongTheTrack) {
  const SliderCase& c = GetParam();
  slider->wholeNumbers = c.whole;
  router.PointerDown({c.downX, 620});
  router.PointerMove({c.moveX, 700});  // off the track vertically: the drag goes on
  router.PointerUp({c.upX, 700});
  EXPECT_FLOAT_EQ(slider->value(), c.expected);
}

// The value is (x - 40) / 400 * 10, held within 0 and 10: x = 140 gives 2.5, 900 gives 10 and -50
// gives 0. With whole numbers, 153 gives 2.825, which rounds to 3.
INSTANTIATE_TEST_SUITE_P(Drags, SliderDrag,
                         ::testing::Values(SliderCase{240, 240, 240, false, 5}, SliderCase{40, 140, 140, false, 2.5f},
                                           SliderCase{240, 900, 900, false, 10}, SliderCase{240, -50, -50, false, 0},
                                           SliderCase{100, 150, 153, true, 3}));

// The point lies at the middle of the track, where a drag would give 5.
TEST_F(ScreenFixture, MovingThePointerWithoutPressingDragsNothing) {
  router.PointerMove({240, 620});
  EXPECT_FLOAT_EQ(slider->value(), 0);
}

// ---------------------------------------------------------------------------------------------
// Focus and text entry

TEST_F(ScreenFixture, ClickFocusesAnInputAndTypingFillsIt) {
  Click(300, 230);
  ASSERT_TRUE(email->isFocused());
  EXPECT_EQ(router.focused(), email);
  router.TextInput("ali@");
  router.TextInput("örnek.com");
  EXPECT_EQ(email->text(), "ali@örnek.com");
  router.KeyDown(Key::Backspace);
  // A repeated Backspace deletes again, unlike a repeated Space, which counts as no new press. Two
  // deletions take "om" off the end.
  router.KeyDown(Key::Backspace, true);  // held: the keyboard repeats
  EXPECT_EQ(email->text(), "ali@örnek.c");
}

TEST_F(ScreenFixture, BackspaceRemovesWholeMultiByteLetters) {
  Click(300, 230);
  router.TextInput("ığ");
  // Both letters take two bytes in UTF-8. Removing a single byte would leave half a letter, which
  // is not valid text.
  router.KeyDown(Key::Backspace);
  EXPECT_EQ(email->text(), "ı");
}

TEST_F(ScreenFixture, TypingWithNothingFocusedChangesNothing) {
  router.TextInput("x");
  router.KeyDown(Key::Backspace);
  EXPECT_EQ(email->text(), "");
  EXPECT_EQ(password->text(), "");
}

TEST_F(ScreenFixture, ClickElsewhereBlursAndEndsTheEdit) {
  Click(300, 230);
  router.TextInput("a@b.co");
  // The backdrop is no selectable, yet pressing it still takes the focus away from the input.
  Click(400, 900);  // the backdrop
  EXPECT_FALSE(email->isFocused());
  EXPECT_EQ(router.focused(), nullptr);
  EXPECT_EQ(endEdits, std::vector<std::string>{"EmailInput=a@b.co"});
  router.TextInput("zz");
  EXPECT_EQ(email->text(), "a@b.co");
}

TEST_F(ScreenFixture, ClickOnAnotherInputMovesTheFocus) {
  Click(300, 230);
  router.TextInput("me@x.io");
  Click(300, 330);
  EXPECT_FALSE(email->isFocused());
  EXPECT_TRUE(password->isFocused());
  router.TextInput("gizli");
  EXPECT_EQ(password->text(), "gizli");
  // Only the displayed text is masked, one star for each character; text() keeps the real value.
  EXPECT_EQ(password->displayText(), "*****");
  EXPECT_EQ(email->text(), "me@x.io");
  // A single entry: the email's edit ended when the focus moved, while the password's is still
  // open.
  EXPECT_EQ(endEdits, std::vector<std::string>{"EmailInput=me@x.io"});
}

// The press on the button ends the edit and the release runs the click, so a click handler that
// reads the form finds the edit already finished.
TEST_F(ScreenFixture, ClickOnAButtonEndsTheEditBeforeTheButtonRuns) {
  std::vector<std::string> order;
  email->onEndEdit.AddListener([&](const std::string&) { order.push_back("endEdit"); });
  ok->onClick.AddListener([&] { order.push_back("click"); });
  Click(300, 230);
  Click(100, 130);
  EXPECT_EQ(order, (std::vector<std::string>{"endEdit", "click"}));
}

TEST_F(ScreenFixture, InputFocusedByCodeReceivesTyping) {
  // No pointer event is involved, so the router has to take up a focus that was set from outside
  // it.
  password->ActivateInputField();
  router.TextInput("k3y");
  EXPECT_EQ(password->text(), "k3y");
}

TEST_F(ScreenFixture, HiddenInputStopsReceivingText) {
  Click(300, 230);
  // The input was focused but never blurred explicitly. Being hidden is enough to keep typed text
  // out of it.
  email->gameObject().SetActive(false);
  router.TextInput("x");
  EXPECT_EQ(email->text(), "");
}

TEST_F(ScreenFixture, InputThatCannotBeUsedTakesNoFocus) {
  email->interactable = false;
  Click(300, 230);
  EXPECT_FALSE(email->isFocused());
  router.TextInput("x");
  EXPECT_EQ(email->text(), "");
}

struct KeyCase {
  const char* name;
  Key key;
  // Also decides the expected count below: an edit that goes on has reported nothing, and one that
  // ended has reported exactly once.
  bool staysFocused;
};

class EndingKeys : public ScreenFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EndingKeys, EndTheEditOrNot) {
  Click(300, 230);
  router.TextInput("q");
  router.KeyDown(GetParam().key);
  EXPECT_EQ(email->isFocused(), GetParam().staysFocused);
  EXPECT_EQ(endEdits.size(), GetParam().staysFocused ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Keys, EndingKeys,
                         ::testing::Values(KeyCase{"Return", Key::Return, false}, KeyCase{"Escape", Key::Escape, false},
                                           KeyCase{"Space", Key::Space, true}, KeyCase{"Left", Key::Left, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenFixture, TabWalksThroughTheShownInputsAndWrapsAround) {
  // With nothing focused, Tab starts at the first input. The screen has two, so the third press
  // comes back to the email.
  router.KeyDown(Key::Tab);
  EXPECT_TRUE(email->isFocused());
  router.KeyDown(Key::Tab);
  EXPECT_TRUE(password->isFocused());
  EXPECT_FALSE(email->isFocused());
  router.KeyDown(Key::Tab);
  EXPECT_TRUE(email->isFocused());
  EXPECT_FALSE(password->isFocused());
}

// ---------------------------------------------------------------------------------------------
// What components read from engine.input()

TEST_F(ScreenFixture, SpaceAndThePrimaryPointerAreReadableForOneFrame) {
  router.KeyDown(Key::Space);
  router.PointerDown({120, 240});
  engine.Tick();
  // A reference to the engine's own state, so the checks after each later Tick read that frame's
  // values through it.
  const InputState& in = engine.input();
  EXPECT_TRUE(in.GetKeyDown(Key::Space));
  EXPECT_TRUE(in.GetKey(Key::Space));
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(in.pointerX(), 120);
  EXPECT_FLOAT_EQ(in.pointerY(), 240);

  router.KeyDown(Key::Space, true);  // auto-repeat is no new press
  engine.Tick();
  // "Down" holds for the one frame after the press, while GetKey stays true until the key is
  // released.
  EXPECT_FALSE(in.GetKeyDown(Key::Space));
  EXPECT_TRUE(in.GetKey(Key::Space));
  EXPECT_TRUE(in.GetMouseButton(0));

  router.KeyUp(Key::Space);
  router.PointerUp({130, 250});
  // The release frame reports "up" and no longer "held", for the key and for the pointer button
  // alike.
  engine.Tick();
  EXPECT_TRUE(in.GetKeyUp(Key::Space));
  EXPECT_FALSE(in.GetKey(Key::Space));
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_FALSE(in.GetMouseButton(0));
}

}  // namespace
}  // namespace kestrova::shell
