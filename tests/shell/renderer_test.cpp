// The renderer, offscreen on SDL's software renderer (no display needed): what is drawn, in
// which order, with which transparency, and what an input shows (masked passwords included).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/shell/renderer.h"
#include "platform/shell/screenshot.h"
#include "platform/shell/viewport.h"
#include "platform/ui.h"

namespace kestrova::shell {
namespace {

// Colour channels as signed ints in the 0 to 255 range, without alpha. Being ints, they can be
// subtracted (p.r - p.b) and go negative, which unsigned bytes stored back into bytes could not.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Lets gtest print a pixel as numbers in a failed comparison, and lets the tests stream At(...)
// into a message.
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

// Compares channel by channel, bounds included: with the default of 3, 79 matches 82 but not 83. A
// large difference in one channel is enough to fail, whatever the other two are.
bool Near(Rgb a, Rgb b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A software-rendered target of the given size with the renderer on it.
class Offscreen : public ::testing::Test {
 protected:
  // A failed ASSERT leaves SetUp early, but gtest still runs TearDown, so the pointers start as
  // null and are checked there. The software renderer draws straight into the surface's memory,
  // which is where At reads.
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    // RGBA32 means the bytes lie in memory as R, G, B, A on any byte order. At relies on this when
    // it takes p[0], p[1] and p[2] as red, green and blue.
    surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    ui = std::make_unique<UiRenderer>(sdl);
    ASSERT_TRUE(ui->ok()) << ui->error();
    canvas = Filled("Canvas", nullptr, {0, 0, 540, 960}, kBackdrop);
  }
  // Releases in reverse order of creation: the UiRenderer was built on the SDL renderer, and that
  // one draws into the surface. TTF_Quit comes last, so a test that opens a font itself has to
  // close it before it ends.
  void TearDown() override {
    ui.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    TTF_Quit();
  }

  // The rectangle is relative to the parent's corner, not to the window. A null parent makes a
  // root object, as for the canvas.
  GameObject* Obj(const std::string& name, GameObject* parent, UiRect r) {
    GameObject* o = engine.CreateObject(name, parent);
    o->rect = r;
    return o;
  }
  // An Image with a colour and no sprite paints the whole rectangle. The object is returned, so
  // callers can add a Button or an InputField beside the Image, or use it as a parent.
  GameObject* Filled(const std::string& name, GameObject* parent, UiRect r, Color c) {
    GameObject* o = Obj(name, parent, r);
    o->AddComponent<Image>()->color = c;
    return o;
  }
  // The field's background is plain white, so the tests can take any pixel that is not white as
  // text, caret or focus ring.
  InputField* Input(const std::string& name, UiRect r, InputField::ContentType type, const std::string& text) {
    auto* f = Filled(name, canvas, r, Color::White())->AddComponent<InputField>();
    f->contentType = type;
    f->SetText(text);
    return f;
  }

  // The viewport has the size of the canvas, 540 by 960, so one canvas unit is one pixel and tests
  // can use the same coordinates for placing and for reading.
  void Draw() {
    ui->Draw(engine, Viewport::Fit(false, static_cast<float>(width), static_cast<float>(height)));
    // SDL may batch its drawing commands. Without the flush, At could read the surface before they
    // have been carried out.
    SDL_RenderFlush(sdl);
  }
  // Rows are pitch bytes apart, which may be more than width * 4. There is no bounds check: x and
  // y must lie inside the surface.
  Rgb At(int x, int y) const {
    const auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
  // Pixels of a window rectangle, for comparing two regions.
  std::vector<Rgb> Region(int x, int y, int w, int h) const {
    std::vector<Rgb> out;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) out.push_back(At(i, j));
    return out;
  }
  // Counts the pixels that differ from c by more than 8 in some channel, so slight blending or
  // rounding is not taken for ink. Against white, a channel of 247 still passes and 246 counts.
  int CountNot(int x, int y, int w, int h, Rgb c) const {
    int n = 0;
    for (const Rgb& p : Region(x, y, w, h)) n += !Near(p, c, 8);
    return n;
  }

  // Neither black nor one of the pure colours the tests paint with, so a pixel tells bare canvas
  // from a letterbox bar or a drawn shape. The Rgb constant below must hold the same three
  // numbers.
  static inline const Color kBackdrop = Color::Rgb(20, 30, 40);
  static inline const Rgb kBackdropRgb{20, 30, 40};
  int width = 540, height = 960;
  // Must stay above the engine, which is constructed from it: members are initialised in the order
  // they are declared.
  VirtualClock clock;
  Engine engine{clock};
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<UiRenderer> ui;
  GameObject* canvas = nullptr;
};

// ---------------------------------------------------------------------------------------------
// What an input shows

struct VisibleCase {
  // Becomes part of the gtest name through the lambda at the instantiation, so it must be unique
  // in the list and made of letters and digits.
  const char* name;
  InputField::ContentType type;
  const char* text;
  const char* placeholder;
  const char* shown;
  // Whether the shown text is the placeholder, checked apart from the text because a typed value
  // could read the same.
  bool isPlaceholder;
};

class InputVisibleText : public ::testing::TestWithParam<VisibleCase> {};

// Calls VisibleInputText directly, so these cases need neither a surface nor a font.
TEST_P(InputVisibleText, MasksPasswordsAndShowsThePlaceholderWhenEmpty) {
  const VisibleCase& c = GetParam();
  VirtualClock clock;
  Engine engine(clock);
  auto* f = engine.CreateObject("Field")->AddComponent<InputField>();
  f->contentType = c.type;
  f->placeholder = c.placeholder;
  f->SetText(c.text);
  InputVisual v = VisibleInputText(*f);
  EXPECT_EQ(v.text, c.shown);
  EXPECT_EQ(v.placeholder, c.isPlaceholder);
}

using CT = InputField::ContentType;
// The second case tells letters from bytes: "şifreĞ" has 6 letters but 8 bytes in UTF-8, since ş
// and Ğ take two each, and must give 6 stars. Masking byte by byte would give 8.
INSTANTIATE_TEST_SUITE_P(
    Fields, InputVisibleText,
    ::testing::Values(VisibleCase{"PasswordMasked", CT::Password, "hunter2", "Password", "*******", false},
                      VisibleCase{"PasswordMasksLettersNotBytes", CT::Password, "şifreĞ", "", "******", false},
                      VisibleCase{"EmptyPasswordShowsPlaceholder", CT::Password, "", "Password", "Password", true},
                      VisibleCase{"EmailShownAsTyped", CT::EmailAddress, "ayşe@örnek.com", "e-mail", "ayşe@örnek.com", false},
                      VisibleCase{"EmptyStandardShowsPlaceholder", CT::Standard, "", "Referral code", "Referral code", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The three fields differ in height on the window but share x and size, so their pixels can be
// compared one to one. The plain "secret" has to differ and some ink has to be there, or three
// blank fields would pass the equality too.
TEST_F(Offscreen, PasswordFieldDrawsExactlyWhatAFieldOfStarsDraws) {
  Input("Password", {20, 100, 500, 64}, CT::Password, "secret");
  Input("Stars", {20, 200, 500, 64}, CT::Standard, "******");
  Input("Plain", {20, 300, 500, 64}, CT::Standard, "secret");
  Draw();
  auto password = Region(20, 100, 500, 64);
  EXPECT_EQ(password, Region(20, 200, 500, 64));
  EXPECT_NE(password, Region(20, 300, 500, 64));
  EXPECT_GT(CountNot(20, 100, 500, 64, {255, 255, 255}), 20) << "the stars are drawn";
}

TEST_F(Offscreen, FocusedInputShowsACaretAndAFocusRing) {
  InputField* f = Input("Field", {20, 100, 500, 64}, CT::Standard, "");
  Draw();
  // With no text and no placeholder the unfocused field is pure white, so whatever appears after
  // Focus comes from the focus itself.
  EXPECT_EQ(CountNot(20, 100, 500, 64, {255, 255, 255}), 0);
  ASSERT_TRUE(f->Focus());
  Draw();  // the caret is on in the first half of each second
  EXPECT_FALSE(Near(At(21, 101), {255, 255, 255})) << "focus ring";
  EXPECT_GT(CountNot(24, 110, 100, 44, {255, 255, 255}), 20) << "caret at the start of the empty field";
}

TEST_F(Offscreen, LongInputKeepsItsEndInViewAndInsideTheField) {
  // 63 letters at a width of 200 are far too long for the field, so the text has to scroll and be
  // clipped. The two strips checked for spilling are the full backdrop left (x 0 to 99) and right
  // (x 300 to 539) of the field.
  InputField* f = Input("Field", {100, 100, 200, 64}, CT::Standard, std::string(60, 'W') + "END");
  ASSERT_TRUE(f->Focus());
  Draw();
  // Nothing spills over the field's edges onto the backdrop.
  EXPECT_EQ(CountNot(0, 100, 100, 64, kBackdropRgb), 0);
  EXPECT_EQ(CountNot(300, 100, 240, 64, kBackdropRgb), 0);
  EXPECT_GT(CountNot(200, 110, 90, 44, {255, 255, 255}), 20) << "the end of the text is shown";
}

// A long text set by code (an address shown to copy) reads from its first character while the
// field has no focus; typing into it brings the end, where the caret is, into view.
TEST_F(Offscreen, LongInputWithoutFocusShowsItsStart) {
  // The 60 spaces keep the two words further apart than the field is wide, so one of them at most
  // is in view. That makes the blank side meaningful: ink left and none right means the start is
  // shown, and the reverse after Focus means the end is.
  const std::string text = "START" + std::string(60, ' ') + "END";
  InputField* f = Input("Field", {100, 100, 200, 64}, CT::Standard, text);
  Draw();
  EXPECT_GT(CountNot(110, 110, 60, 44, {255, 255, 255}), 20) << "the start of the text is shown";
  EXPECT_EQ(CountNot(230, 110, 60, 44, {255, 255, 255}), 0) << "the end is out of view";
  EXPECT_EQ(CountNot(300, 100, 240, 64, kBackdropRgb), 0);
  ASSERT_TRUE(f->Focus());
  Draw();
  EXPECT_EQ(CountNot(110, 110, 60, 44, {255, 255, 255}), 0) << "the start scrolled out of view";
  EXPECT_GT(CountNot(200, 110, 90, 44, {255, 255, 255}), 20) << "the end is shown";
}

// ---------------------------------------------------------------------------------------------
// The tree

TEST_F(Offscreen, ChildrenCoverParentsAndLaterSiblingsCoverEarlierOnes) {
  // In window coordinates the parent spans 100 to 299, the child 150 to 249 and the later sibling
  // 200 to 399, on both axes. So (175,175) is in parent and child, (220,220) is in all three, and
  // (350,350) is in the sibling alone.
  GameObject* parent = Filled("Parent", canvas, {100, 100, 200, 200}, Color::Rgb(255, 0, 0));
  Filled("Child", parent, {50, 50, 100, 100}, Color::Rgb(0, 255, 0));
  Filled("Later", canvas, {200, 200, 200, 200}, Color::Rgb(0, 0, 255));
  Draw();
  EXPECT_EQ(At(120, 120), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(175, 175), (Rgb{0, 255, 0}));  // child rect is relative to the parent
  EXPECT_EQ(At(220, 220), (Rgb{0, 0, 255}));  // later sibling over the child
  EXPECT_EQ(At(350, 350), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(50, 50), kBackdropRgb);
}

TEST_F(Offscreen, HiddenPanelsAndDisabledImagesAreNotDrawn) {
  // The hidden panel takes the left half and the disabled image the right half, so each sample
  // point tests one way of being switched off. The child is never deactivated itself: it must
  // vanish with its parent.
  GameObject* hidden = Filled("Hidden", canvas, {0, 0, 270, 480}, Color::Rgb(255, 0, 0));
  Filled("ChildOfHidden", hidden, {0, 0, 100, 100}, Color::Rgb(0, 255, 0));
  hidden->SetActive(false);
  Filled("Off", canvas, {270, 0, 270, 480}, Color::Rgb(255, 0, 0))->GetComponent<Image>()->set_enabled(false);
  Draw();
  EXPECT_EQ(At(50, 50), kBackdropRgb);
  EXPECT_EQ(At(400, 50), kBackdropRgb);
  // The child comes back with its parent, and (50,50) lies in both, so green rather than red is
  // expected.
  hidden->SetActive(true);
  Draw();
  EXPECT_EQ(At(50, 50), (Rgb{0, 255, 0}));
}

TEST_F(Offscreen, GroupAlphaMultipliesDownTheSubtree) {
  GameObject* outer = Obj("Outer", canvas, {0, 0, 540, 960});
  outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
  GameObject* inner = Obj("Inner", outer, {0, 0, 540, 960});
  inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Filled("White", inner, {0, 0, 100, 100}, Color::White());
  // The image's own alpha multiplies with the groups': 0.5 * 0.5 * 0.5 = 0.125. For red that gives
  // 20 + 0.125 * 235, about 49, while the opaque white square gives 20 + 0.25 * 235, about 79.
  Filled("HalfWhite", inner, {100, 0, 100, 100}, Color{1, 1, 1, 0.5f});
  Draw();
  // 25% white over the backdrop, then 12.5%.
  EXPECT_TRUE(Near(At(50, 50), {79, 86, 94})) << At(50, 50);
  EXPECT_TRUE(Near(At(150, 50), {49, 58, 67})) << At(150, 50);
  outer->GetComponent<CanvasGroup>()->alpha = 0;
  Draw();
  EXPECT_EQ(At(50, 50), kBackdropRgb);
}

TEST_F(Offscreen, SpriteAndRawImageShowTheirPixelsTintedByTheirColour) {
  auto tex = std::make_shared<Texture>();
  tex->width = 2;
  tex->height = 1;
  // Two pixels of four bytes each, matching width * height * 4.
  tex->rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red | blue
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = tex;
  auto* img = Obj("Sprite", canvas, {0, 0, 200, 100})->AddComponent<Image>();
  img->sprite = sprite;
  auto* raw = Obj("Raw", canvas, {0, 200, 200, 100})->AddComponent<RawImage>();
  raw->texture = tex;
  // The tint multiplies the texture: 255 * 0.5 is about 128 in the red half.
  raw->color = Color{0.5f, 0.5f, 0.5f, 1};
  // Without a texture, a RawImage is expected to fill its rectangle with its colour.
  auto* empty = Obj("NoTexture", canvas, {0, 400, 200, 100})->AddComponent<RawImage>();
  empty->color = Color::Rgb(0, 200, 0);
  Draw();
  // The two pixels are stretched over 200, so the samples sit near the outer ends, away from the
  // middle where scaling may blend red into blue.
  EXPECT_TRUE(Near(At(10, 50), {255, 0, 0}, 10)) << At(10, 50);
  EXPECT_TRUE(Near(At(190, 50), {0, 0, 255}, 10)) << At(190, 50);
  EXPECT_TRUE(Near(At(10, 250), {128, 0, 0}, 10)) << At(10, 250);
  EXPECT_EQ(At(100, 450), (Rgb{0, 200, 0}));

  // A downloaded texture put in place of the old one shows on the next frame.
  auto downloaded = std::make_shared<Texture>(*tex);
  // This is a new Texture object behind the same Sprite, so a renderer that remembered its upload
  // by sprite alone would go on showing red.
  downloaded->rgba = {0, 255, 0, 255, 0, 255, 0, 255};
  sprite->texture = downloaded;
  Draw();
  EXPECT_TRUE(Near(At(10, 50), {0, 255, 0}, 10)) << At(10, 50);
}

TEST_F(Offscreen, FillAmountCoversTheImageFromTheLeft) {
  auto* img = Filled("Bar", canvas, {0, 0, 400, 50}, Color::Rgb(255, 255, 0))->GetComponent<Image>();
  // A quarter of 400 puts the edge at x = 100, and the samples lie 10 pixels to either side of it.
  img->fillAmount = 0.25f;
  Draw();
  EXPECT_EQ(At(90, 25), (Rgb{255, 255, 0}));
  EXPECT_EQ(At(110, 25), kBackdropRgb);
}

TEST_F(Offscreen, ButtonThatCannotBeUsedIsDrawnFaded) {
  auto* a = Filled("A", canvas, {0, 0, 200, 80}, Color::Rgb(200, 200, 200))->AddComponent<Button>();
  auto* b = Filled("B", canvas, {0, 100, 200, 80}, Color::Rgb(200, 200, 200))->AddComponent<Button>();
  b->interactable = false;
  (void)a;
  Draw();
  EXPECT_EQ(At(100, 40), (Rgb{200, 200, 200}));
  Rgb faded = At(100, 140);
  // The two bounds ask for a blend, not a missing button: staying below 150 means at most about
  // 72% of the button's 200 over the backdrop's 20, and staying above 20 means that something is
  // still drawn.
  EXPECT_LT(faded.r, 150);
  EXPECT_GT(faded.r, kBackdropRgb.r);
}

TEST_F(Offscreen, ToggleShowsACheckOnlyWhenOn) {
  auto* t = Obj("Agree", canvas, {20, 100, 300, 48})->AddComponent<Toggle>();
  // The box is placed relative to the toggle, so it covers the window from (20,108), 32 by 32,
  // which is the region counted below.
  Filled("Box", &t->gameObject(), {0, 8, 32, 32}, Color::White());
  Draw();
  EXPECT_EQ(CountNot(20, 108, 32, 32, {255, 255, 255}), 0);
  t->SetIsOn(true);
  Draw();
  EXPECT_GT(CountNot(20, 108, 32, 32, {255, 255, 255}), 20);
}

TEST_F(Offscreen, SliderFillFollowsItsValue) {
  auto* s = Obj("Volume", canvas, {20, 100, 500, 40})->AddComponent<Slider>();
  s->SetValue(0.8f);
  Draw();
  // The slider runs from x = 20 to 520. The first sample is a fifth of the way along, inside the
  // fill, and the second is at 96%, beyond a value of 0.8. Both must also differ from the
  // backdrop, so the unfilled part has to be drawn too.
  Rgb filled = At(120, 120), rest = At(500, 120);
  EXPECT_NE(filled, rest);
  EXPECT_NE(filled, kBackdropRgb);
  EXPECT_NE(rest, kBackdropRgb);
}

// ---------------------------------------------------------------------------------------------
// Text

struct LabelCase {
  const char* name;
  const char* text;
  TextAlign align;
  FontStyle style;
  int inkLeft, inkRight;  // which third of the rectangle holds ink: 0 left, 1 middle, 2 right
};

// Takes the surface and renderer from Offscreen, and adds just the parameter, which is why it uses
// WithParamInterface and not TestWithParam.
class Labels : public Offscreen, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(Labels, DrawTheirTextWhereTheyAreAligned) {
  const LabelCase& c = GetParam();
  auto* t = Obj("Label", canvas, {30, 100, 480, 60})->AddComponent<Text>();
  t->text = c.text;
  t->alignment = c.align;
  t->fontStyle = c.style;
  t->fontSize = 26;
  t->color = Color::White();
  Draw();
  int ink[3];
  // The label is 480 wide from x = 30, so the thirds start at 30, 190 and 350. The short texts
  // must fit in 160 pixels at this font size, or their ink would reach a third that has to be
  // empty.
  for (int i = 0; i < 3; ++i) ink[i] = CountNot(30 + i * 160, 100, 160, 60, kBackdropRgb);
  for (int i = 0; i < 3; ++i) {
    // The range is inclusive: 0 to 0 asks for ink on the left alone, 0 to 2 asks for ink in all
    // three thirds.
    if (i >= c.inkLeft && i <= c.inkRight)
      EXPECT_GT(ink[i], 30) << "third " << i;
    else
      EXPECT_EQ(ink[i], 0) << "third " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Labels,
    ::testing::Values(LabelCase{"Left", "Hoş geldin", TextAlign::Left, FontStyle::Normal, 0, 0},
                      LabelCase{"Center", "Çekiliş", TextAlign::Center, FontStyle::Bold, 1, 1},
                      LabelCase{"Right", "İyi şanslar", TextAlign::Right, FontStyle::Italic, 2, 2},
                      LabelCase{"Wide", "Bilet kazan, çekilişe katıl, ödülünü al", TextAlign::Center,
                                FontStyle::BoldAndItalic, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the fixture for its TTF_Init. The list holds the Turkish letters outside ASCII in both
// cases, and the check mark U+2713.
TEST_F(Offscreen, TurkishLettersAreInTheFont) {
  TTF_Font* font = TTF_OpenFont((DefaultFontDir() + "/DejaVuSans.ttf").c_str(), 20);
  ASSERT_NE(font, nullptr) << TTF_GetError();
  for (Uint32 cp : {0x11Fu, 0x11Eu, 0x131u, 0x130u, 0x15Fu, 0x15Eu, 0xE7u, 0xC7u, 0xF6u, 0xD6u, 0xFCu, 0xDCu, 0x2713u})
    EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp)) << std::hex << cp;
  TTF_CloseFont(font);
}

TEST_F(Offscreen, EmojiComeInTheirOwnColoursBesideTintedText) {
  if (!std::filesystem::exists(DefaultEmojiFont())) GTEST_SKIP() << "no emoji font at " << DefaultEmojiFont();
  auto* t = Obj("Label", canvas, {0, 100, 540, 120})->AddComponent<Text>();
  t->text = "Ödül 🏆";
  t->fontSize = 60;
  t->color = Color::Rgb(255, 255, 255);
  Draw();
  int coloured = 0, white = 0;
  for (const Rgb& p : Region(0, 100, 540, 120)) {
    // White letters cannot be counted here: blended with the backdrop (20,30,40), their red and
    // blue differ by 20 at most, well below 60.
    coloured += std::abs(p.r - p.b) > 60;
    // Exact white occurs in the solid inside of a stroke, not on its smoothed edge, and so shows
    // that the letters were not tinted.
    white += p == Rgb{255, 255, 255};
  }
  EXPECT_GT(coloured, 300) << "the trophy is drawn from the colour font, not as a box in the text colour";
  EXPECT_GT(white, 100) << "the letters keep the label's colour";
  // Not squeezed into one corner: the emoji is scaled to the line.
  EXPECT_GT(CountNot(300, 100, 240, 120, kBackdropRgb), 500);
}

TEST_F(Offscreen, WrappedLabelBreaksIntoLinesAndUnwrappedStaysOnOne) {
  const std::string body = "Play the mini-game, watch rewarded videos and complete daily missions to collect tickets.";
  auto* wrapped = Obj("Wrapped", canvas, {40, 100, 200, 300})->AddComponent<Text>();
  wrapped->text = body;
  wrapped->fontSize = 20;
  wrapped->color = Color::White();
  Draw();
  EXPECT_EQ(CountNot(240, 100, 300, 300, kBackdropRgb), 0) << "no line runs past the rectangle";
  int rowsWithInk = 0;
  // Counts the pixel rows that hold any ink, which measures the height of the text without knowing
  // where its lines fall. A single line stays under 30 rows, as checked further down, so the 56
  // asked for here need more than one.
  for (int y = 100; y < 400; ++y) rowsWithInk += CountNot(40, y, 200, 1, kBackdropRgb) > 0;
  EXPECT_GT(rowsWithInk, 4 * 14) << "several lines";

  // One line, too long for the rectangle: cut with an ellipsis rather than spilling out.
  wrapped->wrap = false;
  Draw();
  EXPECT_EQ(CountNot(240, 100, 300, 300, kBackdropRgb), 0) << "the long line does not spill out";
  rowsWithInk = 0;
  for (int y = 100; y < 400; ++y) rowsWithInk += CountNot(40, y, 200, 1, kBackdropRgb) > 0;
  EXPECT_GT(rowsWithInk, 8);
  EXPECT_LT(rowsWithInk, 30) << "one line";
}

TEST_F(Offscreen, TextIsDrawnInItsColourAndFollowsTheWindowScale) {
  auto* t = Obj("Label", canvas, {0, 0, 540, 200})->AddComponent<Text>();
  // The full block is a solid glyph, so the middle of the label is plain text colour with no
  // smoothed edge, and its area scales predictably.
  t->text = "█";
  t->fontSize = 100;
  t->color = Color::Rgb(255, 184, 28);
  Draw();
  EXPECT_TRUE(Near(At(270, 100), {255, 184, 28}, 4)) << At(270, 100);
  int atOne = CountNot(0, 0, 540, 200, kBackdropRgb);

  // The same label on a window of half the size holds a quarter of the ink.
  ui->Draw(engine, Viewport::Fit(false, 270, 480));
  SDL_RenderFlush(sdl);
  int atHalf = CountNot(0, 0, 270, 100, kBackdropRgb);
  EXPECT_NEAR(static_cast<double>(atHalf) / atOne, 0.25, 0.08);
}

TEST_F(Offscreen, LetterboxBarsStayBlackAndNothingDrawsOnThem) {
  Filled("Wide", canvas, {-100, 0, 740, 100}, Color::Rgb(255, 0, 0));  // wider than the screen
  // The height decides the scale: 480 / 960 = 0.5. The picture is then 270 wide with a bar of 135
  // on each side, so x = 10 and x = 530 are in the bars. The red strip is 50 pixels high here, so
  // y = 20 hits it and y = 300 does not.
  ui->Draw(engine, Viewport::Fit(false, 540, 480));  // half scale, bars left and right
  SDL_RenderFlush(sdl);
  EXPECT_EQ(At(10, 20), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(530, 20), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(270, 20), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(270, 300), kBackdropRgb);
}

TEST_F(Offscreen, CachedTextIsDroppedOnceUnused) {
  auto* t = Obj("Label", canvas, {0, 0, 540, 100})->AddComponent<Text>();
  t->text = "first";
  Draw();
  t->text = "second";
  // The renderer drops a text some frames after its last use, so this count has to stay above that
  // delay. No flush is needed, since no pixels are read.
  for (int i = 0; i < 400; ++i) ui->Draw(engine, Viewport::Fit(false, 540, 960));
  EXPECT_EQ(ui->cachedTextCount(), 1u);
}

TEST_F(Offscreen, ALongListsLabelsStayWithinTheCacheBudgetAndComeBackWhenScrolledBack) {
  // 400 rows of two labels each in a list showing about seven; a budget of a few screens.
  constexpr size_t kBudget = 1u << 20;
  // Set before the first Draw, so the limit holds from the first cached label on.
  ui->set_cacheBudget(kBudget);
  GameObject* list = Obj("List", canvas, {0, 100, 540, 600});
  auto* view = list->AddComponent<ScrollView>();
  GameObject* content = Obj("Content", list, {0, 0, 540, 400 * 90});
  view->content = content;
  for (int i = 0; i < 400; ++i) {
    GameObject* row = Filled("Row", content, {0, i * 90.f, 540, 84}, Color::Rgb(40, 50, 70));
    auto* name = Obj("Name", row, {10, 4, 520, 40})->AddComponent<Text>();
    name->text = "Raffle number " + std::to_string(i + 1);
    name->fontSize = 30;
    auto* left = Obj("Left", row, {10, 44, 520, 36})->AddComponent<Text>();
    // No two rows share this text: the three remainders repeat together after 600 rows, and there
    // are 400. Each label therefore needs a cache entry of its own. Row 25, for example, reads
    // "1:35:05 left".
    left->text = std::to_string(i % 24) + ":" + std::to_string(10 + i % 50) + ":0" + std::to_string(i % 10) + " left";
    left->fontSize = 24;
  }
  Draw();
  const std::vector<Rgb> top = Region(0, 100, 540, 600);
  size_t most = 0;
  // The content is 36000 high and the list 600, so the end is reached after 35400 / 200 = 177
  // steps. The limit of 180 ends the loop even if canScrollDown stayed true. Steps of 200 are
  // shorter than the list, so no row is skipped.
  for (int step = 0; step < 400 * 90 / 200 && view->canScrollDown(); ++step) {
    view->ScrollBy(200);
    Draw();
    most = std::max(most, ui->cachedBytes());
  }
  EXPECT_LE(most, kBudget) << "the rows scrolled past are freed";
  // Without this lower bound, a cache that kept almost nothing would pass the check above.
  EXPECT_GT(most, kBudget / 2) << "the budget is used before anything is freed";
  view->ScrollTo(0);
  Draw();
  EXPECT_TRUE(Region(0, 100, 540, 600) == top) << "the first rows are drawn again as they were";
  // A budget smaller than one screen's labels: the screen still has all of them.
  ui->set_cacheBudget(64u << 10);
  // The second frame starts from whatever the first one left in the cache, so it shows that
  // freeing entries for the tiny budget does not cost the next frame a label.
  for (int i = 0; i < 2; ++i) {
    Draw();
    EXPECT_TRUE(Region(0, 100, 540, 600) == top) << "frame " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Screenshots

TEST_F(Offscreen, ScreenshotWritesThePixelsAsPng) {
  Filled("Red", canvas, {0, 0, 270, 960}, Color::Rgb(255, 0, 0));
  Draw();
  Texture shot;
  std::string why;
  SDL_Rect area{0, 0, 540, 960};
  ASSERT_TRUE(ReadPixels(sdl, &area, shot, &why)) << why;
  EXPECT_EQ(shot.width, 540);
  EXPECT_EQ(shot.height, 960);
  EXPECT_EQ(shot.rgba[0], 255);
  // Row 10, column 400, third byte of the pixel. The index assumes rows packed without padding,
  // 540 * 4 bytes each, unlike the surface's pitch.
  EXPECT_EQ(shot.rgba[(540 * 10 + 400) * 4 + 2], 40);  // backdrop blue channel on the right half

  std::string path = ::testing::TempDir() + "/shell-shot.png";
  ASSERT_TRUE(WritePng(shot, path, &why)) << why;
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char magic[8] = {};
  ASSERT_EQ(std::fread(magic, 1, 8, f), 8u);
  std::fclose(f);
  // A PNG file begins with one byte outside ASCII followed by the letters "PNG", hence the + 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(magic) + 1, 3), "PNG");
  std::remove(path.c_str());

  // The folder does not exist, so the file cannot be opened. The writer must return false and also
  // give a reason.
  EXPECT_FALSE(WritePng(shot, "/nonexistent-folder/x.png", &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace kestrova::shell
