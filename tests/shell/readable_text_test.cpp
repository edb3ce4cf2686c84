// Texts a user can read: every text colour on its background has a contrast of at least 4.5:1
// (the theme's pairs, the renderer's inks and every label of every scene as built), and every
// character the scenes show has a glyph in the fonts the renderer draws with.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/renderer.h"
#include "platform/shell/viewport.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/Theme.h"
#include "tests/support/app_fixture.h"

namespace kestrova::shell {
namespace {

using scenekit::ContrastRatio;
using scenekit::kMinContrast;
namespace palette = scenekit::palette;

std::string Hex(Color c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                static_cast<int>(c.b * 255 + 0.5f));
  return buf;
}

TEST(Contrast, RatioMatchesTheKnownValues) {
  EXPECT_NEAR(ContrastRatio(Color::Black(), Color::White()), 21.0, 1e-6);
  EXPECT_NEAR(ContrastRatio(Color::White(), Color::White()), 1.0, 1e-6);
  EXPECT_NEAR(ContrastRatio(Color::Rgb(118, 118, 118), Color::White()), 4.54, 0.01);
  // White on the app's yellow: the pair that used to be unreadable.
  EXPECT_LT(ContrastRatio(Color::White(), palette::kAccent), 2);
}

TEST(Contrast, EveryThemePairAndTheRendererInksReadWell) {
  struct Pair {
    std::string name;
    Color text, background;
  };
  std::vector<Pair> pairs;
  for (const auto& p : scenekit::kTextPairs) pairs.push_back({p.name, p.text, p.background});
  pairs.push_back({"input text", kInputInk, palette::kInputBackground});
  pairs.push_back({"input placeholder", kPlaceholderInk, palette::kInputBackground});
  pairs.push_back({"selected input text", kInputInk, kSelectionFill});
  for (const Pair& p : pairs)
    EXPECT_GE(ContrastRatio(p.text, p.background), kMinContrast)
        << p.name << ": " << Hex(p.text) << " on " << Hex(p.background);
}

// Opaque `top` over `under` with top's alpha.
Color Over(Color top, Color under) {
  float a = top.a;
  return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

// What is drawn behind a label: its ancestors' images, from the root down, over the black bars.
Color BackgroundOf(const GameObject& label) {
  std::vector<const GameObject*> chain;
  for (const GameObject* o = label.parent(); o; o = o->parent()) chain.push_back(o);
  Color bg = Color::Black();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (auto* img = (*it)->GetComponent<Image>(); img && img->enabled() && !img->sprite) bg = Over(img->color, bg);
  return bg;
}

std::string PathOf(const GameObject& o) {
  std::string path = o.name();
  for (const GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

class SceneTexts : public testing::AppFixture {
 protected:
  // Every label of every scene in the build list (hidden ones too: they show later), with its scene.
  template <class Fn>
  void ForEachLabel(Fn fn) {
    std::vector<std::string> names;
    {
      VirtualClock c;
      Engine e(c);
      scenes::RegisterScenes(e);
      for (int i = 0; i < e.SceneCount(); ++i) names.push_back(e.SceneNameAt(i));
    }
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
      const char* scene = name.c_str();
      LoadScene(scene);
      for (GameObject* root : engine->Roots()) {
        std::vector<Text*> texts;
        root->GetComponentsInChildren(texts, true);
        for (Text* t : texts) fn(scene, *t);
      }
    }
  }
};

TEST_F(SceneTexts, EveryLabelReadsWellOnWhatIsBehindIt) {
  int checked = 0;
  ForEachLabel([&](const char* scene, const Text& t) {
    Color bg = BackgroundOf(t.gameObject());
    ++checked;
    EXPECT_GE(ContrastRatio(t.color, bg), kMinContrast)
        << scene << ": " << PathOf(t.gameObject()) << " \"" << t.text << "\" " << Hex(t.color) << " on " << Hex(bg);
  });
  EXPECT_GT(checked, 0);
}

// The code points of UTF-8 text.
std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char lead = s[i];
    int len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    uint32_t cp = len == 1 ? lead : lead & (0x7F >> len);
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// The string literals of the app's components and scene builders that are not log lines: what
// the components write into labels at run time.
std::set<uint32_t> CharactersInSources() {
  std::set<uint32_t> out;
  namespace fs = std::filesystem;
  for (const char* dir : {"Scripts", "scenes"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KESTROVA_SOURCE_DIR) / dir)) {
      if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        if (line.find("Log") != std::string::npos) continue;
        for (size_t q = line.find('"'); q != std::string::npos; q = line.find('"', q + 1)) {
          size_t end = line.find('"', q + 1);
          if (end == std::string::npos) break;
          for (uint32_t cp : CodePoints(line.substr(q + 1, end - q - 1)))
            if (cp >= 0x80) out.insert(cp);
          q = end;
        }
      }
    }
  return out;
}

TEST_F(SceneTexts, EveryCharacterHasAGlyph) {
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* regular = TTF_OpenFont((DefaultFontDir() + "/DejaVuSans.ttf").c_str(), 20);
  TTF_Font* bold = TTF_OpenFont((DefaultFontDir() + "/DejaVuSans-Bold.ttf").c_str(), 20);
  TTF_Font* emoji = TTF_OpenFont(DefaultEmojiFont().c_str(), 109);
  TTF_Font* symbols = TTF_OpenFont(DefaultSymbolFont().c_str(), 20);
  ASSERT_NE(symbols, nullptr) << "the symbol font is a dependency of the shell";
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(emoji, nullptr) << "the emoji font is a dependency of the shell";
  std::map<uint32_t, std::string> used;  // code point: where it is
  ForEachLabel([&](const char* scene, const Text& t) {
    for (uint32_t cp : CodePoints(t.text)) used.emplace(cp, std::string(scene) + ": " + PathOf(t.gameObject()));
  });
  for (uint32_t cp : CharactersInSources()) used.emplace(cp, "a component's text");
  for (const auto& [cp, where] : used) {
    if (cp == '\n' || cp == 0xFE0F || cp == 0x200D) continue;  // drawn as part of what they join
    // Both faces, since a label may be bold or not; the fallback fonts stand in for either.
    bool drawn = (TTF_GlyphIsProvided32(regular, cp) && TTF_GlyphIsProvided32(bold, cp)) ||
                 TTF_GlyphIsProvided32(emoji, cp) || TTF_GlyphIsProvided32(symbols, cp);
    EXPECT_TRUE(drawn) << "U+" << std::hex << cp << " (" << where << ") has no glyph";
  }
  TTF_CloseFont(symbols);
  TTF_CloseFont(emoji);
  TTF_CloseFont(bold);
  TTF_CloseFont(regular);
  TTF_Quit();
}

// ---------------------------------------------------------------------------------------------
// Drawn labels, offscreen

class DrawnLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0);
    surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ui = std::make_unique<UiRenderer>(sdl);
    ASSERT_TRUE(ui->ok()) << ui->error();
    canvas = engine.CreateObject("Canvas");
    canvas->rect = {0, 0, 540, 960};
    canvas->AddComponent<Image>()->color = Color::Black();
  }
  void TearDown() override {
    ui.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    TTF_Quit();
  }
  Text* Label(const std::string& text, UiRect r, int size, bool wrap) {
    GameObject* o = engine.CreateObject("Label", canvas);
    o->rect = r;
    Text* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = Color::White();
    t->wrap = wrap;
    t->alignment = TextAlign::Left;
    return t;
  }
  // Lit pixels in a rectangle.
  int Ink(int x, int y, int w, int h) {
    ui->Draw(engine, Viewport::Fit(false, 540, 960));
    SDL_RenderFlush(sdl);
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) {
        const auto* p = static_cast<const uint8_t*>(surface->pixels) + j * surface->pitch + i * 4;
        n += p[0] + p[1] + p[2] > 150;
      }
    return n;
  }
  VirtualClock clock;
  Engine engine{clock};
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<UiRenderer> ui;
  GameObject* canvas = nullptr;
};

TEST_F(DrawnLabels, LongTextStaysInsideItsBox) {
  struct Case {
    const char* name;
    std::string text;
    bool wrap;
  };
  for (const Case& c : {Case{"one line", "a.very.long.address.for.someone@example.com", false},
                        Case{"wrapped", std::string(400, 'W'), true}}) {
    Text* t = Label(c.text, {100, 100, 200, 60}, 24, c.wrap);
    EXPECT_GT(Ink(100, 100, 200, 60), 50) << c.name;
    EXPECT_EQ(Ink(300, 90, 240, 80), 0) << c.name << ": nothing right of the box";
    EXPECT_EQ(Ink(0, 161, 540, 200), 0) << c.name << ": nothing below the box";
    engine.Destroy(&t->gameObject());
    engine.Tick();
  }
}

TEST_F(DrawnLabels, SignsMissingFromTheMainFontStillShow) {
  // U+24D8 (the info sign) draws a glyph, unlike a character no font has.
  Label("\u24D8", {100, 100, 60, 60}, 40, false);
  GameObject* other = &Label("\uE000", {300, 100, 60, 60}, 40, false)->gameObject();
  int sign = Ink(100, 100, 60, 60), box = Ink(300, 100, 60, 60);
  EXPECT_GT(sign, 40);
  EXPECT_NE(sign, box);
  (void)other;
}

}  // namespace
}  // namespace kestrova::shell
