// The recorded frame's fingerprint changes with everything the renderers draw (widgets and the
// game world) and stays put otherwise, so the shell redraws exactly the frames that differ.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/render2d.h"
#include "platform/shell/renderer.h"
#include "platform/shell/viewport.h"
#include "platform/shell/world_renderer.h"
#include "platform/ui.h"

namespace kestrova::shell {
namespace {

// Builds one small scene, records it as a draw list and compares the 64-bit fingerprints of two
// recordings. The fixture puts widgets and world sprites into one engine and hooks the world
// renderer in as the UI renderer's underlay, so both end up in the same list. At() moves the
// virtual clock and ticks the engine, while Now() only records and returns the fingerprint, so a
// test changes one thing between two Now() calls. Pictures are opaque 1 x 1 textures, which differ
// in nothing but their pixel.
std::shared_ptr<Sprite> Pixel(uint8_t r, uint8_t g, uint8_t b) {
  auto s = std::make_shared<Sprite>();
  s->texture = std::make_shared<Texture>();
  s->texture->width = s->texture->height = 1;
  s->texture->rgba = {r, g, b, 255};
  return s;
}

class Fingerprint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    // The software renderer draws into this memory surface, so the tests need no window. Its size
    // is the portrait reference screen, the same as the window size that Now() fits.
    surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    ui = std::make_unique<UiRenderer>(sdl);
    ASSERT_TRUE(ui->ok()) << ui->error();
    world = std::make_unique<WorldRenderer>(sdl);
    // Now() reads only what the UI renderer recorded, so without this hook no change to a sprite
    // or the camera could show in the fingerprint.
    ui->underlay = [this](const Engine& e, const Viewport& vp, DrawList& out) { world->Record(e, vp, out); };

    canvas = Obj("Canvas", nullptr, {0, 0, 540, 960});
    panel = Obj("Panel", canvas, {10, 10, 200, 100});
    image = panel->AddComponent<Image>();
    label = Obj("Label", panel, {0, 0, 200, 40})->AddComponent<Text>();
    label->text = "12:00:01";
    field = Obj("Field", canvas, {10, 150, 300, 50})->AddComponent<InputField>();
    toggle = Obj("Toggle", canvas, {10, 220, 200, 40})->AddComponent<Toggle>();
    slider = Obj("Slider", canvas, {10, 280, 300, 30})->AddComponent<Slider>();
    GameObject* b = Obj("Button", canvas, {10, 330, 200, 50});
    b->AddComponent<Image>();
    button = b->AddComponent<Button>();
    group = canvas->AddComponent<CanvasGroup>();
    GameObject* list = Obj("List", canvas, {0, 500, 540, 100});
    view = list->AddComponent<ScrollView>();
    // The content is 400 high in a list 100 high, which leaves room for ScrollTo(100) to move it.
    // The row gives it something drawn, as an empty content would look the same at any offset.
    view->content = Obj("Content", list, {0, 0, 540, 400});
    Obj("Row", view->content.get(), {0, 0, 540, 400})->AddComponent<Image>()->color = Color::Rgb(9, 9, 9);

    GameObject* eye = engine.CreateObject("Camera");
    camera = eye->AddComponent<Camera2D>();
    GameObject* bird = engine.CreateObject("Bird");
    sprite = bird->AddComponent<SpriteRenderer>();
    sprite->sprite = Pixel(200, 0, 0);
    animator = bird->AddComponent<Animator>();
    animator->frames = {sprite->sprite, Pixel(0, 200, 0)};
    // At speed 0 the animator stays on the first frame, the picture already shown, so ticks change
    // nothing until a case sets the speed.
    animator->speed = 0;
    GameObject* ground = engine.CreateObject("Ground");
    ground->localPosition = {0, -3, 0};
    strip = ground->AddComponent<SpriteRenderer>();
    strip->sprite = Pixel(0, 0, 200);
    strip->width = 4;
    At(0.1);
  }
  void TearDown() override {
    // Both renderers were built on sdl, so they go before it, and the renderer goes before the
    // surface it draws into.
    world.reset();
    ui.reset();
    // googletest runs TearDown even when an ASSERT ended SetUp early, so either pointer may still
    // be null here.
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    TTF_Quit();
  }

  GameObject* Obj(const std::string& name, GameObject* parent, UiRect r) {
    GameObject* o = engine.CreateObject(name, parent);
    o->rect = r;
    return o;
  }
  // Runs the frame at `t` seconds of unscaled time (later than the last).
  void At(double t) {
    // The time is absolute and the clock takes a step: At(1.5) after At(1.1) advances it by 0.4 s.
    // An earlier time would make the step negative.
    clock.Advance(t - engine.unscaledTime());
    engine.Tick();
  }
  // There is no tick in here, so a changed property has to show in the next recording by itself.
  // `pressed` is the widget to draw as held down.
  uint64_t Now(const Selectable* pressed = nullptr) {
    ui->Record(engine, Viewport::Fit(false, 540, 960), pressed);
    return ui->recorded().fingerprint();
  }

  VirtualClock clock;
  // The engine refers to the clock, so the clock must be declared first: members are built in this
  // order and destroyed in reverse.
  Engine engine{clock};
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<UiRenderer> ui;
  std::unique_ptr<WorldRenderer> world;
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
  Camera2D* camera = nullptr;
  SpriteRenderer* sprite = nullptr;
  SpriteRenderer* strip = nullptr;
  Animator* animator = nullptr;
};

// The cases share one scene and their changes add up, so order matters: a widget or sprite is
// altered while it is still drawn, and switched off or hidden only afterwards.
TEST_F(Fingerprint, EveryDrawnChangeChangesItAndNothingElseDoes) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a countdown ticks", [&] { label->text = "12:00:00"; }},
      {"a label's colour", [&] { label->color = Color::Rgb(255, 0, 0); }},
      {"a label's size", [&] { label->fontSize = 12; }},
      {"an image's colour", [&] { image->color = Color::Rgb(1, 2, 3); }},
      {"an image's fill", [&] { image->fillAmount = 0.5f; }},
      {"a new sprite", [&] { image->sprite = Pixel(1, 2, 3); }},
      {"a panel moves", [&] { panel->rect.x += 1; }},
      {"a component is switched off", [&] { image->set_enabled(false); }},
      {"typing", [&] { field->SetText("a"); }},
      {"focus", [&] { field->Focus(); }},
      {"a toggle", [&] { toggle->SetIsOn(true); }},
      {"a slider", [&] { slider->SetValue(0.5f); }},
      {"a button that cannot be used", [&] { button->interactable = false; }},
      {"a group's alpha (a toast fading)", [&] { group->alpha = 0.5f; }},
      {"the list scrolls", [&] { view->ScrollTo(100); }},
      {"a panel hides", [&] { panel->SetActive(false); }},
      {"a sprite moves", [&] { sprite->gameObject().Translate({0.01f, 0, 0}); }},
      {"a sprite's parent moves", [&] { strip->gameObject().localPosition.y += 0.05f; }},
      {"the next animation frame", [&] {
         // This moves the time from 0.1 s to 0.3 s. The input focused by an earlier case shows its
         // caret for the first 0.55 s of a second, so the caret looks the same at both times and
         // the new picture makes the difference.
         animator->speed = 1;
         At(engine.unscaledTime() + 0.2);
       }},
      {"a sprite's colour", [&] { sprite->color.a = 0.5f; }},
      {"a sprite's size", [&] { sprite->height = 1.5f; }},
      {"a sprite drawn on top", [&] { strip->sortingOrder = -1; }},
      {"a scrolling ground", [&] {
         strip->material().tilingX = 2;
         strip->material().offsetX += 0.1f;
       }},
      {"a sprite switched off", [&] { sprite->set_enabled(false); }},
      {"the camera follows", [&] { camera->gameObject().Translate({0.02f, 0, 0}); }},
      {"the camera zooms", [&] { camera->orthographicSize = 4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, since the earlier changes stay in place.
    const uint64_t before = Now();
    // A second recording of the same state must match, otherwise the inequality below could pass
    // through mere instability.
    EXPECT_EQ(Now(), before) << "stable while nothing changes";
    c.change();
    EXPECT_NE(Now(), before);
  }
  // Nothing drawn changes nothing: an object without looks, time without a focused input.
  field->Blur();
  // Recorded after Blur(), because losing the focus is itself a drawn change.
  uint64_t before = Now();
  engine.CreateObject("Empty", canvas);
  // The animator still runs at speed 1, but its sprite was switched off by a case above, so the
  // frames it steps through are not drawn.
  At(engine.unscaledTime() + 0.8);
  EXPECT_EQ(Now(), before);
  // The held button is drawn darker.
  EXPECT_NE(Now(button), Now(nullptr));
}

TEST_F(Fingerprint, AFocusedInputsCaretBlinks) {
  field->Focus();
  // 0.1 s into a second, with the caret on. The later times fall at 0.5 (on), 0.6 (off) and 0.1
  // (on again).
  At(1.1);
  const uint64_t on = Now();
  At(1.5);
  EXPECT_EQ(Now(), on) << "on for the first 0.55 s of a second";
  At(1.6);
  EXPECT_NE(Now(), on) << "then off";
  At(2.1);
  // Equal to the value from a whole second earlier, so the time itself must not enter the
  // fingerprint, only what it makes visible.
  EXPECT_EQ(Now(), on);
}

TEST_F(Fingerprint, ANewTextureAtAFreedOnesAddressIsNotTakenForIt) {
  // Each frame, the sprite's picture is replaced by one of the same size: its address may be
  // the freed one's, its pixels are not.
  const uint64_t before = Now();
  image->sprite = Pixel(200, 0, 0);
  const uint64_t shown = Now();
  EXPECT_NE(shown, before);
  image->sprite = Pixel(0, 200, 0);
  // Size, colour tint and place are the same as for the picture before, so a fingerprint made of
  // those alone would match and the old picture would stay on screen.
  EXPECT_NE(Now(), shown);
}

}  // namespace
}  // namespace kestrova::shell
