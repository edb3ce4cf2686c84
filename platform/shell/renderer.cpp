/*
 * Draws the widget tree with SDL in two steps: Record walks the engine's roots and writes clip,
 * fill and copy commands to a list, and Draw then replays that list on the SDL renderer. DrawNode
 * recurses through the objects, passing down position and opacity, and hands each kind of widget
 * to its own method. Rectangles stay in reference units until the viewport turns them into window
 * pixels. Text, label fits and images come from caches stamped with the frame number. Trim runs at
 * the end of Record and spares what the current frame used, since the list still refers to those
 * textures.
 */
#include "platform/shell/renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kestrova::shell {

namespace {

// The renderer's own styling of parts that the widget model leaves to the screen.
const Color kLetterbox = Color::Rgb(0, 0, 0);
const Color kInputText = kInputInk;
const Color kPlaceholder = kPlaceholderInk;
const Color kFocusRing = Color::Rgb(255, 184, 28);
const Color kCheck = Color::Rgb(70, 96, 230);
const Color kToggleBox = Color::Rgb(250, 250, 255);
const Color kTrack = Color::Rgb(90, 98, 130);
const Color kTrackFill = Color::Rgb(255, 184, 28);
const Color kHandle = Color::Rgb(250, 250, 255);
const Color kScrollBar = Color::Rgb(200, 206, 226, 150);
constexpr float kDisabledAlpha = 0.45f;  // a widget that cannot be used is drawn faded
constexpr float kPressedShade = 0.78f;   // and one held under the pointer darker
constexpr uint64_t kUnusedFrames = 300;  // cached text and images live this long unused
// Above this count, Trim drops every text that the current frame did not use, without waiting for
// the age limit.
constexpr size_t kMaxCachedTexts = 4096;

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }

SDL_FRect ToSdl(const UiRect& r) { return {r.x, r.y, r.w, r.h}; }

SDL_Color Ink(Color c, float alpha) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a * alpha)}; }

SDL_Rect ToSdlInt(const UiRect& r) {
  int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
  int x1 = static_cast<int>(std::ceil(r.x + r.w)), y1 = static_cast<int>(std::ceil(r.y + r.h));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}


int TtfAlign(TextAlign a) {
  switch (a) {
    case TextAlign::Left: return TTF_WRAPPED_ALIGN_LEFT;
    case TextAlign::Right: return TTF_WRAPPED_ALIGN_RIGHT;
    default: return TTF_WRAPPED_ALIGN_CENTER;
  }
}

float AlignedX(TextAlign a, float left, float width, float textWidth) {
  switch (a) {
    case TextAlign::Left: return left;
    case TextAlign::Right: return left + width - textWidth;
    default: return left + (width - textWidth) / 2;
  }
}

}  // namespace

// What one Record pass shares among the draw methods. `clip` is in window pixels and mirrors the
// clip set in the list; a method that narrows it must put the old one back before it returns.
struct UiRenderer::Frame {
  Viewport vp;
  const Selectable* pressed = nullptr;
  double time = 0;
  SDL_Rect clip{};
};

// A variable that is set but empty counts as unset, here and in the two functions below.
std::string DefaultEmojiFont() {
  if (const char* path = std::getenv("KESTROVA_EMOJI_FONT"); path && *path) return path;
  return "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
}

std::string DefaultSymbolFont() {
  if (const char* path = std::getenv("KESTROVA_SYMBOL_FONT"); path && *path) return path;
  return "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
}

std::string DefaultFontDir() {
  if (const char* dir = std::getenv("KESTROVA_FONT_DIR"); dir && *dir) return dir;
  return "/usr/share/fonts/truetype/dejavu";
}

InputVisual VisibleInputText(const InputField& field) {
  std::string shown = field.displayText();
  if (shown.empty()) return {field.placeholder, true};
  return {std::move(shown), false};
}

UiRenderer::UiRenderer(SDL_Renderer* renderer, std::string fontDir, std::string emojiFont, std::string symbolFont)
    : renderer_(renderer),
      fontDir_(std::move(fontDir)),
      emojiPath_(std::move(emojiFont)),
      symbolPath_(std::move(symbolFont)) {
  // Opening one size of each file shows early whether the fonts are there. The constructor does
  // not throw: the first failure is kept in error_. The italic styles use the same two files, so
  // they need no check.
  for (FontStyle s : {FontStyle::Normal, FontStyle::Bold})
    if (!Font(s, 16) && error_.empty()) error_ = "cannot open the DejaVu Sans fonts in " + fontDir_ + ": " + TTF_GetError();
}

UiRenderer::~UiRenderer() {
  ClearCaches();
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  if (emoji_) TTF_CloseFont(emoji_);
  for (auto& [size, font] : symbols_)
    if (font) TTF_CloseFont(font);
}

// Textures belong to the SDL renderer, so this must run while that renderer still exists, as must
// the destructor that calls it. Commands recorded earlier still name the destroyed textures, so a
// new Record has to come before the next replay. Fonts stay open.
void UiRenderer::ClearCaches() {
  for (auto& [key, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  texts_.clear();
  for (auto& [key, img] : images_)
    if (img.texture) SDL_DestroyTexture(img.texture);
  images_.clear();
  fits_.clear();
  cachedBytes_ = 0;
}

TTF_Font* UiRenderer::Font(FontStyle style, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 512);
  // Four slots for each size, so keys stay distinct as long as a style's value is below 4: size 16
  // takes 64 to 67.
  int key = pixelSize * 4 + static_cast<int>(style);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
  bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
  std::string path = fontDir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  // Italic has no font file of its own here; SDL_ttf slants the upright one.
  if (font && italic) TTF_SetFontStyle(font, TTF_STYLE_ITALIC);
  fonts_[key] = font;  // a failure is remembered too, so it is not retried every frame
  return font;
}

namespace {

// The next code point of UTF-8 text at `i` (advancing it); malformed bytes read as U+FFFD.
Uint32 NextCodePoint(const std::string& s, size_t& i) {
  unsigned char lead = s[i];
  // The lead byte's high bits give the length. For U+2713, stored as E2 9C 93, E2 means three
  // bytes and the mask 0x7F >> 3 leaves 2; adding six bits from each following byte gives 0x9C,
  // then 0x2713.
  int len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    // Moves on by a single byte, so a stray or cut-off sequence cannot stall the callers' loops
    // and the next valid character is still found.
    ++i;
    return 0xFFFD;
  }
  Uint32 cp = len == 1 ? lead : lead & (0x7F >> len);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

// Joiners and modifiers that belong to the emoji before them.
bool JoinsEmoji(Uint32 cp) { return cp == 0xFE0F || cp == 0x200D || (cp >= 0x1F3FB && cp <= 0x1F3FF); }

}  // namespace

TTF_Font* UiRenderer::EmojiFont() {
  // The flag is set before the attempt, so a missing font file is tried once and not for each text
  // that needs it.
  if (!emojiTried_) {
    emojiTried_ = true;
    // A bitmap font: it has one size, scaled to each line when drawn.
    if (!emojiPath_.empty()) emoji_ = TTF_OpenFont(emojiPath_.c_str(), 109);
  }
  return emoji_;
}

TTF_Font* UiRenderer::SymbolFont(int pixelSize) {
  if (symbolPath_.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, 512);
  if (auto it = symbols_.find(pixelSize); it != symbols_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(symbolPath_.c_str(), pixelSize);
  symbols_[pixelSize] = font;  // a failure is remembered too
  return font;
}

// Decides whether a text takes the slower RenderMixed path: it must hold a character the main font
// lacks, and a fallback font, emoji or symbol, must have opened. Plain ASCII is answered without
// asking the font, and a lone joiner does not count as missing.
bool UiRenderer::NeedsEmoji(TTF_Font* font, const std::string& text) {
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return false;
  for (size_t i = 0; i < text.size();) {
    Uint32 cp = NextCodePoint(text, i);
    if (cp != '\n' && !TTF_GlyphIsProvided32(font, cp) && !JoinsEmoji(cp))
      return EmojiFont() != nullptr || SymbolFont(TTF_FontHeight(font)) != nullptr;
  }
  return false;
}

// Builds each line from runs of one font, then stacks the lines into one surface, which the caller
// must free. Returns null when no surface could be made.
SDL_Surface* UiRenderer::RenderMixed(TTF_Font* font, const std::string& text, Color color, TextAlign align) {
  const int lineH = TTF_FontHeight(font), skip = TTF_FontLineSkip(font);
  const SDL_Color ink{Channel(color.r), Channel(color.g), Channel(color.b), 255};
  TTF_Font* emoji = EmojiFont();
  TTF_Font* symbols = SymbolFont(std::max(1, lineH * 4 / 5));
  enum Face { kMain, kEmoji, kSymbols };
  auto faceOf = [&](Uint32 cp) {
    // The main font comes first, so a character it has keeps the look of the text around it even
    // when a fallback has it too.
    if (TTF_GlyphIsProvided32(font, cp)) return kMain;
    if (emoji && TTF_GlyphIsProvided32(emoji, cp)) return kEmoji;
    if (symbols && TTF_GlyphIsProvided32(symbols, cp)) return kSymbols;
    return kMain;  // no font has it: the main font's box
  };
  std::vector<SDL_Surface*> lines;
  size_t start = 0;
  // `<=` lets a text that ends in a newline have its last, empty line: "a\n" gives two lines, and
  // then start is 3, past the size of 2.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // Runs of one font each, laid side by side.
    std::vector<std::pair<Face, std::string>> runs;
    for (size_t i = 0; i < line.size();) {
      size_t at = i;
      Uint32 cp = NextCodePoint(line, i);
      // A joiner or skin tone stays in the run of the character before it. In a run of its own it
      // would be rendered apart from its emoji and could not combine with it.
      Face face = !runs.empty() && JoinsEmoji(cp) ? runs.back().first : faceOf(cp);
      if (runs.empty() || runs.back().first != face) runs.push_back({face, ""});
      runs.back().second += line.substr(at, i - at);
    }
    std::vector<std::pair<SDL_Surface*, int>> parts;  // surface, drawn width
    int width = 0;
    for (auto& [face, run] : runs) {
      SDL_Surface* s = face == kEmoji     ? TTF_RenderUTF8_Blended(emoji, run.c_str(), SDL_Color{255, 255, 255, 255})
                       : face == kSymbols ? TTF_RenderUTF8_Blended(symbols, run.c_str(), ink)
                                          : TTF_RenderUTF8_Blended(font, run.c_str(), ink);
      if (!s) continue;
      // The fallback fonts are scaled to the main font's line.
      int w = face != kMain && s->h > 0 ? s->w * lineH / s->h : s->w;
      parts.push_back({s, w});
      width += w;
    }
    // At least one pixel wide, so an empty line still gets a surface and keeps its height in the
    // stack.
    SDL_Surface* l = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), lineH, 32, SDL_PIXELFORMAT_ARGB8888);
    if (l) {
      SDL_FillRect(l, nullptr, 0);
      int x = 0;
      for (auto& [s, w] : parts) {
        // Without blending, the pixels are copied with their alpha as it is; blending onto the
        // transparent line would alter them. The same holds for the lines copied below.
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        SDL_Rect dst{x, 0, w, lineH};
        if (w == s->w && s->h == lineH)
          SDL_BlitSurface(s, nullptr, l, &dst);
        else
          SDL_BlitScaled(s, nullptr, l, &dst);
        x += w;
      }
      lines.push_back(l);
    }
    for (auto& [s, w] : parts) SDL_FreeSurface(s);
    start = end + 1;
  }
  int width = 1;
  for (SDL_Surface* l : lines) width = std::max(width, l->w);
  SDL_Surface* out = lines.empty() ? nullptr
                                   : SDL_CreateRGBSurfaceWithFormat(0, width, skip * (static_cast<int>(lines.size()) - 1) + lineH,
                                                                    32, SDL_PIXELFORMAT_ARGB8888);
  if (out) {
    SDL_FillRect(out, nullptr, 0);
    int y = 0;
    for (SDL_Surface* l : lines) {
      SDL_SetSurfaceBlendMode(l, SDL_BLENDMODE_NONE);
      // Each line is aligned within the widest one; DrawLabel then aligns the whole block in its
      // box.
      SDL_Rect dst{static_cast<int>(AlignedX(align, 0, static_cast<float>(width), static_cast<float>(l->w))), y, l->w, l->h};
      SDL_BlitSurface(l, nullptr, out, &dst);
      y += skip;
    }
  }
  for (SDL_Surface* l : lines) SDL_FreeSurface(l);
  return out;
}

// Returns the cached texture of a text, rendering it on first use, or null when there is nothing
// to draw. The pointer leads into texts_ and ends with its entry, so it should not be kept beyond
// the frame. A failed render is cached with a null texture, so it is not repeated while the text
// stays in use.
const UiRenderer::CachedText* UiRenderer::RenderText(const std::string& text, FontStyle style, int pixelSize,
                                                     int wrapWidth, TextAlign align, Color color) {
  if (text.empty() || pixelSize <= 0) return nullptr;
  TTF_Font* font = Font(style, pixelSize);
  const bool mixed = font && NeedsEmoji(font, text);
  std::string key = std::to_string(pixelSize) + '|' + std::to_string(static_cast<int>(style)) + '|' +
                    std::to_string(wrapWidth) + '|' + std::to_string(static_cast<int>(align)) + '|';
  // Text with emoji carries its colour in the pixels, so the colour is part of its key.
  if (mixed)
    key += std::to_string(Channel(color.r)) + ',' + std::to_string(Channel(color.g)) + ',' +
           std::to_string(Channel(color.b)) + '|';
  // The text goes last because it may contain the separator itself.
  key += text;
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture ? &it->second : nullptr;
  }
  CachedText entry;
  entry.lastUsed = frame_;
  entry.coloured = mixed;
  if (font) {
    // The font is shared by all texts of its size and style, so the alignment is set again before
    // each render.
    TTF_SetFontWrappedAlign(font, TtfAlign(align));
    // Plain text is rendered white and tinted when drawn, so one texture serves every colour
    // and alpha. A wrap width of 0 breaks lines only at newlines.
    SDL_Surface* s = mixed ? RenderMixed(font, text, color, align)
                           : TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                            static_cast<Uint32>(std::max(0, wrapWidth)));
    if (s) {
      entry.texture = SDL_CreateTextureFromSurface(renderer_, s);
      list_.TextureMade();
      entry.w = s->w;
      entry.h = s->h;
      // Counted as four bytes a pixel, and only when a texture exists: 200 by 50 adds 40000.
      // Whoever removes the entry subtracts the same number, which keeps cachedBytes_ exact.
      if (entry.texture) entry.bytes = static_cast<size_t>(s->w) * s->h * 4;
      cachedBytes_ += entry.bytes;
      SDL_FreeSurface(s);
      if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    }
  }
  auto [it, inserted] = texts_.emplace(std::move(key), entry);
  return it->second.texture ? &it->second : nullptr;
}

// Uploads a picture once and returns the same texture until its source changes. A pixel buffer
// shorter than width * height * 4 is refused, because the upload would read past its end. A null
// result makes the callers paint the plain colour instead.
SDL_Texture* UiRenderer::ImageTexture(const std::shared_ptr<Texture>& texture) {
  if (!texture || texture->width <= 0 || texture->height <= 0 ||
      texture->rgba.size() < static_cast<size_t>(texture->width) * texture->height * 4)
    return nullptr;
  auto it = images_.find(texture.get());
  if (it != images_.end()) {
    CachedImage& c = it->second;
    // Same object with the same pixel buffer: still valid. Otherwise the address was reused or
    // the pixels were replaced, and the upload is redone.
    if (c.source.lock() == texture && c.pixels == texture->rgba.data() && c.bytes == texture->rgba.size()) {
      c.lastUsed = frame_;
      return c.texture;
    }
    if (c.texture) SDL_DestroyTexture(c.texture);
    // An entry whose texture failed never added its bytes, so it takes none away.
    cachedBytes_ -= c.texture ? c.bytes : 0;
    images_.erase(it);
  }
  CachedImage c;
  c.source = texture;
  c.pixels = texture->rgba.data();
  c.bytes = texture->rgba.size();
  c.lastUsed = frame_;
  c.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, texture->width,
                                texture->height);
  list_.TextureMade();
  if (c.texture) {
    cachedBytes_ += c.bytes;
    SDL_UpdateTexture(c.texture, nullptr, texture->rgba.data(), texture->width * 4);
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
  }
  images_[texture.get()] = c;
  return c.texture;
}

void UiRenderer::Record(const Engine& engine, const Viewport& viewport, const Selectable* pressed) {
  // Counted up first, because the caches stamp what they hand out with this number and Trim
  // compares against it.
  ++frame_;
  Frame f;
  f.vp = viewport;
  f.pressed = pressed;
  f.time = engine.unscaledTime();
  f.clip = ToSdlInt(viewport.Area());

  list_.Clear();
  list_.ClearTarget(Ink(kLetterbox, 1));
  if (viewport.scale > 0) {
    // Nothing is drawn over the letterbox bars.
    list_.SetClip(&f.clip);
    // Called before the widget tree, so what it records lies behind every widget, within the same
    // clip.
    if (underlay) underlay(engine, viewport, list_);
    for (GameObject* root : engine.Roots()) DrawNode(f, *root, 0, 0, 1);
    list_.SetClip(nullptr);
  }
  // Only after the whole tree is recorded does every texture in the list carry this frame's stamp,
  // which is what protects it from being dropped.
  Trim();
}

void UiRenderer::Draw(const Engine& engine, const Viewport& viewport, const Selectable* pressed) {
  Record(engine, viewport, pressed);
  list_.Replay(renderer_);
}

// Draws one object and its subtree, back to front: its own image, text and controls, then the
// children, then a toggle's check. The origin is the parent's corner in reference units, and
// `alpha` is the product of what the ancestors passed down. An object that is inactive or no
// longer alive hides everything below it.
void UiRenderer::DrawNode(Frame& f, const GameObject& o, float originX, float originY, float alpha) {
  if (!o.alive() || !o.activeSelf()) return;
  const Image* image = nullptr;
  const RawImage* raw = nullptr;
  const Text* text = nullptr;
  const InputField* input = nullptr;
  const Toggle* toggle = nullptr;
  const Slider* slider = nullptr;
  const Selectable* selectable = nullptr;
  const ScrollView* scroll = nullptr;
  for (const auto& c : o.components()) {
    if (!c->alive() || !c->enabled()) continue;
    const Component* p = c.get();
    // Every enabled group on the object counts, while for the other kinds the first one wins. A
    // group at 0.5 inside another at 0.5 draws at 0.25.
    if (auto* g = dynamic_cast<const CanvasGroup*>(p)) alpha *= std::clamp(g->alpha, 0.f, 1.f);
    if (auto* x = dynamic_cast<const Image*>(p); x && !image) image = x;
    if (auto* x = dynamic_cast<const RawImage*>(p); x && !raw) raw = x;
    if (auto* x = dynamic_cast<const Text*>(p); x && !text) text = x;
    if (auto* x = dynamic_cast<const ScrollView*>(p); x && !scroll) scroll = x;
    if (auto* x = dynamic_cast<const Selectable*>(p); x && !selectable) {
      selectable = x;
      input = dynamic_cast<const InputField*>(x);
      toggle = dynamic_cast<const Toggle*>(x);
      slider = dynamic_cast<const Slider*>(x);
    }
  }
  if (alpha <= 0.002f) return;  // a fully transparent group hides its whole subtree
  // Set before the children are drawn, so a disabled button's label fades along with it.
  if (selectable && !selectable->IsInteractable()) alpha *= kDisabledAlpha;
  const float shade = selectable && selectable == f.pressed ? kPressedShade : 1.f;

  const UiRect ref{originX + o.rect.x, originY + o.rect.y, o.rect.w, o.rect.h};
  if (image) {
    DrawImage(f, *image, ref, alpha);
    // The press is shown as a black layer of 22% over the image. Text and children are drawn later
    // and keep their full brightness.
    if (shade != 1.f) FillRect(f.vp.ToWindow(ref), Color{0, 0, 0, 1 - shade}, alpha);
  }
  if (raw) DrawRawImage(f, *raw, ref, alpha);
  if (text)
    DrawLabel(f, text->text, text->fontStyle, text->fontSize, text->color, text->alignment, text->wrap, ref, alpha,
              text->minFontSize);
  if (input) DrawInput(f, *input, ref, alpha);
  if (slider) DrawSlider(f, *slider, ref, alpha);
  if (scroll) {
    DrawScrollView(f, *scroll, o, ref, alpha);
  } else {
    for (const GameObject* child : o.children()) DrawNode(f, *child, ref.x, ref.y, alpha);
  }
  // After the children, because the check lies on top of the child "Box", which would otherwise
  // cover it.
  if (toggle) DrawToggle(f, *toggle, o, ref, alpha);
}

// Whether drawing `o` itself paints anything or changes how its subtree is painted.
bool UiRenderer::HasLooks(const GameObject& o) {
  for (const auto& c : o.components()) {
    if (!c->alive() || !c->enabled()) continue;
    const Component* p = c.get();
    // A CanvasGroup paints nothing, but its alpha would be lost if the object were passed over, so
    // it counts as well.
    if (dynamic_cast<const CanvasGroup*>(p) || dynamic_cast<const Image*>(p) || dynamic_cast<const RawImage*>(p) ||
        dynamic_cast<const Text*>(p) || dynamic_cast<const Selectable*>(p) || dynamic_cast<const ScrollView*>(p))
      return true;
  }
  return false;
}

void UiRenderer::DrawScrollView(Frame& f, const ScrollView& view, const GameObject& o, const UiRect& r, float alpha) {
  // The children are drawn inside the view's window only; rows wholly outside it are skipped.
  const SDL_Rect outer = f.clip;
  SDL_Rect window = ToSdlInt(f.vp.ToWindow(r));
  SDL_Rect clip{};
  // Leaves before the clip has changed, so there is nothing to restore. Intersecting with the
  // outer clip keeps a nested view inside the view around it.
  if (!SDL_IntersectRect(&outer, &window, &clip)) return;
  f.clip = clip;
  list_.SetClip(&f.clip);
  for (const GameObject* child : o.children()) {
    // Content without looks of its own (bare, or with only a layout component) is culled row by
    // row, so a list of hundreds of rows costs what its window shows; other content is drawn whole.
    if (child == view.content.get() && child->activeSelf() && !HasLooks(*child)) {
      const float cy = r.y + child->rect.y;
      for (const GameObject* row : child->children()) {
        const float top = cy + row->rect.y;
        // With a view from 100 to 300, a 30-high row at 60 ends at 90 and is skipped, while one at
        // 80 ends at 110 and is drawn, cut by the clip.
        if (top + row->rect.h < r.y || top > r.y + r.h) continue;
        DrawNode(f, *row, r.x + child->rect.x, cy, alpha);
      }
    } else {
      DrawNode(f, *child, r.x, r.y, alpha);
    }
  }
  // A thin bar at the right edge tells how much there is and where the window is.
  const float total = view.ContentHeight();
  if (total > r.h + 0.5f && r.h > 0) {
    // The bar takes the same share of the view as the view does of the content, but at least 24
    // units. A view of 300 over content of 1200 gets a bar of 75; halfway down it starts at (300 -
    // 75) * 0.5 = 112.5.
    const float barH = std::max(24.f, r.h * r.h / total);
    const float t = view.maxScroll() > 0 ? view.scrollY() / view.maxScroll() : 0;
    FillRect(f.vp.ToWindow({r.x + r.w - 4, r.y + (r.h - barH) * t, 4, barH}), kScrollBar, alpha);
  }
  // Restored after the bar, so the bar is clipped to the view and later siblings are not.
  f.clip = outer;
  list_.SetClip(&f.clip);
}

void UiRenderer::FillRect(const UiRect& w, Color c, float alpha) {
  float a = c.a * alpha;
  if (a <= 0 || w.w <= 0 || w.h <= 0) return;
  list_.Fill(ToSdl(w), Ink(c, alpha));
}

void UiRenderer::DrawTexture(SDL_Texture* t, const UiRect& w, float fill, Color c, float alpha) {
  int tw = 0, th = 0;
  SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
  fill = std::clamp(fill, 0.f, 1.f);
  if (fill <= 0 || c.a * alpha <= 0) return;
  // A partial fill crops the picture instead of squeezing it: source and target are cut by the
  // same share, so 0.25 of a 200-pixel texture shows its left 50 pixels in a quarter of the width.
  // The source keeps at least one pixel however small the fill.
  SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(tw * fill))), th};
  SDL_FRect dst{w.x, w.y, w.w * fill, w.h};
  list_.Copy(t, &src, dst, Ink(c, alpha));
}

void UiRenderer::DrawImage(Frame& f, const Image& img, const UiRect& r, float alpha) {
  UiRect w = f.vp.ToWindow(r);
  float fill = std::clamp(img.fillAmount, 0.f, 1.f);
  // A sprite whose texture cannot be made falls through to the plain colour, with the same fill.
  if (img.sprite && img.sprite->texture)
    if (SDL_Texture* t = ImageTexture(img.sprite->texture)) return DrawTexture(t, w, fill, img.color, alpha);
  // A plain image is its colour; a partial fill covers the rectangle from the left.
  w.w *= fill;
  FillRect(w, img.color, alpha);
}

void UiRenderer::DrawRawImage(Frame& f, const RawImage& img, const UiRect& r, float alpha) {
  UiRect w = f.vp.ToWindow(r);
  if (SDL_Texture* t = ImageTexture(img.texture)) return DrawTexture(t, w, 1, img.color, alpha);
  FillRect(w, img.color, alpha);
}

// Fits the text to its box in window pixels, fetches its texture and places it. Fitting in pixels
// and not in reference units means the size that was measured is the size drawn.
void UiRenderer::DrawLabel(Frame& f, const std::string& text, FontStyle style, int fontSize, Color c,
                           TextAlign align, bool wrap, const UiRect& r, float alpha, int minFontSize) {
  if (text.empty() || c.a * alpha <= 0) return;
  UiRect w = f.vp.ToWindow(r);
  int px = static_cast<int>(std::lround(fontSize * f.vp.scale));
  int wrapWidth = wrap ? std::max(1, static_cast<int>(std::floor(w.w))) : 0;
  // Without a minimum of its own, a wrapped label may shrink to three quarters of its size,
  // rounded up (20 to 15, 18 to 14), while an unwrapped one keeps its size and is only cut.
  int minSize = minFontSize > 0 ? minFontSize : wrap ? (fontSize * 3 + 3) / 4 : fontSize;
  int minPx = std::max(1, static_cast<int>(std::lround(std::min(minSize, fontSize) * f.vp.scale)));
  const LabelFit& fit = Fitted(text, style, px, minPx, wrapWidth, w, align, c);
  const CachedText* t = RenderText(fit.text, style, fit.pixelSize, wrapWidth, align, c);
  if (!t) return;
  float x = AlignedX(align, w.x, w.w, static_cast<float>(t->w));
  // Centred in the rectangle; text taller than its rectangle starts at the top instead.
  float y = t->h > w.h ? w.y : w.y + (w.h - t->h) / 2;
  if (fit.fits) return DrawText(*t, x, y, c, alpha);
  // Not even a letter fits: what is outside the box is not drawn.
  const SDL_Rect outer = f.clip;
  SDL_Rect box = ToSdlInt(w), clip{};
  // Returns before the list's clip is touched. f.clip stays as it was, since the narrower clip
  // holds for this one text only.
  if (!SDL_IntersectRect(&outer, &box, &clip)) return;
  list_.SetClip(&clip);
  DrawText(*t, x, y, c, alpha);
  list_.SetClip(&outer);
}

// Remembers the outcome of FitLabel, which may measure a text at several sizes. Colour and
// alignment do not change the extent, so the key leaves them out. The box enters the key in whole
// pixels, and FitLabel gets the same rounded box, so an entry holds for every box that shares its
// key.
const LabelFit& UiRenderer::Fitted(const std::string& text, FontStyle style, int px, int minPx, int wrapWidth,
                                   const UiRect& box, TextAlign align, Color c) {
  std::string key = std::to_string(px) + '|' + std::to_string(minPx) + '|' + std::to_string(static_cast<int>(style)) +
                    '|' + std::to_string(wrapWidth) + '|' + std::to_string(static_cast<int>(std::floor(box.w))) + 'x' +
                    std::to_string(static_cast<int>(std::floor(box.h))) + '|' + text;
  if (auto it = fits_.find(key); it != fits_.end()) {
    it->second.lastUsed = frame_;
    return it->second.fit;
  }
  MeasureText measure = [&](const std::string& s, int size) -> TextExtent {
    // Measuring renders the text through the cache, so the size finally chosen is already there
    // when DrawLabel asks for it; the other trials go unused and age out.
    const CachedText* t = RenderText(s, style, size, wrapWidth, align, c);
    return t ? TextExtent{static_cast<float>(t->w), static_cast<float>(t->h)} : TextExtent{};
  };
  auto lineHeight = [&](int size) -> float {
    TTF_Font* font = Font(style, size);
    return font ? static_cast<float>(TTF_FontHeight(font)) : 0.f;
  };
  CachedFit entry{FitLabel(text, px, minPx, std::floor(box.w), std::floor(box.h), measure, lineHeight), frame_};
  return fits_.emplace(std::move(key), std::move(entry)).first->second.fit;
}

void UiRenderer::DrawText(const CachedText& t, float x, float y, Color c, float alpha) {
  // Whole-pixel positions and the texture's own size keep the glyphs sharp, since nothing is
  // resampled.
  SDL_FRect dst{std::round(x), std::round(y), static_cast<float>(t.w), static_cast<float>(t.h)};
  // Emoji carry their own colours; plain text was rendered white and is tinted here.
  SDL_Color ink = Ink(c, alpha);
  if (t.coloured) ink.r = ink.g = ink.b = 255;
  list_.Copy(t.texture, nullptr, dst, ink);
}

void UiRenderer::DrawInput(Frame& f, const InputField& field, const UiRect& r, float alpha) {
  // The field's own Image is its background; the text, caret and focus ring go on top, sized from
  // the field's height.
  const float pad = std::max(6.f, r.h * 0.22f);
  // A field 50 units high gets a padding of 11 and a font of 21 units, which is 42 pixels at a
  // scale of 2.
  const float fontSize = std::max(10.f, std::round(r.h * 0.42f));
  UiRect inner = f.vp.ToWindow({r.x + pad, r.y, std::max(0.f, r.w - 2 * pad), r.h});
  InputVisual v = VisibleInputText(field);
  int px = static_cast<int>(std::lround(fontSize * f.vp.scale));

  SDL_Rect clip = ToSdlInt(inner);
  // Text is cut at the padding, and also at the current clip, so a field half scrolled out of a
  // list does not draw over its surroundings.
  SDL_IntersectRect(&clip, &f.clip, &clip);
  list_.SetClip(&clip);
  // Stays at the left edge while the placeholder shows, so the caret stands where typing will
  // begin.
  float textRight = inner.x;
  const Color ink = v.placeholder ? kPlaceholder : kInputText;
  if (const CachedText* t = RenderText(v.text, v.placeholder ? FontStyle::Italic : FontStyle::Normal, px, 0,
                                       TextAlign::Left, ink)) {
    float x = inner.x;
    // Long text scrolls so that its end, where the caret is, stays in view while the field has
    // focus; without focus it is shown from its start.
    if (!v.placeholder && field.isFocused() && t->w > inner.w) x = inner.x + inner.w - t->w;
    // The highlight spans the whole text and is recorded first, so that the letters lie on top of
    // it.
    if (field.hasSelection())
      FillRect({x, inner.y + (inner.h - t->h) / 2, static_cast<float>(t->w), static_cast<float>(t->h)}, kSelectionFill,
               alpha);
    DrawText(*t, x, inner.y + (inner.h - t->h) / 2, ink, alpha);
    if (!v.placeholder) textRight = x + t->w;
  }
  // The caret shows for the first 0.55 of every second.
  if (field.isFocused() && std::fmod(f.time, 1.0) < 0.55) {
    float h = px * 1.15f;
    float cw = std::max(1.f, std::round(2 * f.vp.scale));
    // When the text fills the field, the caret is pulled back inside the right edge, where the
    // clip would otherwise hide it.
    FillRect({std::min(textRight + 1, inner.x + inner.w - cw), inner.y + (inner.h - h) / 2, cw, h}, kInputText,
             alpha);
  }
  // The focus ring runs along the field's outer edge, outside the text's clip, so the wider clip
  // has to return first.
  list_.SetClip(&f.clip);
  if (field.isFocused()) {
    UiRect w = f.vp.ToWindow(r);
    float k = std::max(1.f, std::round(2 * f.vp.scale));
    FillRect({w.x, w.y, w.w, k}, kFocusRing, alpha);
    FillRect({w.x, w.y + w.h - k, w.w, k}, kFocusRing, alpha);
    FillRect({w.x, w.y, k, w.h}, kFocusRing, alpha);
    FillRect({w.x + w.w - k, w.y, k, w.h}, kFocusRing, alpha);
  }
}

void UiRenderer::DrawToggle(Frame& f, const Toggle& t, const GameObject& o, const UiRect& r, float alpha) {
  // The check goes in the toggle's child "Box" when it has one; otherwise the toggle draws its
  // own box, a square at its left edge.
  UiRect box{};
  bool hasBox = false;
  for (const GameObject* child : o.children())
    if (child->name() == "Box" && child->activeSelf()) {
      box = {r.x + child->rect.x, r.y + child->rect.y, child->rect.w, child->rect.h};
      hasBox = true;
      break;
    }
  if (!hasBox) {
    // A row 40 units high gets a box of 32, starting 4 units down.
    float s = std::min(r.h, 32.f);
    box = {r.x, r.y + (r.h - s) / 2, s, s};
    FillRect(f.vp.ToWindow(box), kToggleBox, alpha);
  }
  if (!t.isOn()) return;
  // The mark is an ordinary label, so it is fitted, cached and drawn from a fallback font like
  // other text. A box of 32 gives it a size of 28.
  DrawLabel(f, "\u2713", FontStyle::Bold, static_cast<int>(std::max(8.f, box.h * 0.9f)), kCheck, TextAlign::Center,
            false, box, alpha);
}

void UiRenderer::DrawSlider(Frame& f, const Slider& s, const UiRect& r, float alpha) {
  float span = s.maxValue - s.minValue;
  // An empty range puts the handle at the left instead of dividing by zero. A reversed range works
  // too: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
  float t = span != 0 ? std::clamp((s.value() - s.minValue) / span, 0.f, 1.f) : 0.f;
  float trackH = std::max(4.f, r.h * 0.18f);
  float cy = r.y + r.h / 2;
  FillRect(f.vp.ToWindow({r.x, cy - trackH / 2, r.w, trackH}), kTrack, alpha);
  FillRect(f.vp.ToWindow({r.x, cy - trackH / 2, r.w * t, trackH}), kTrackFill, alpha);
  float handle = std::max(8.f, r.h * 0.7f);
  // The handle is centred on the value, so at either end half of it reaches past the slider's
  // rectangle: 14 units for a slider 40 high.
  FillRect(f.vp.ToWindow({r.x + r.w * t - handle / 2, cy - handle / 2, handle, handle}), kHandle, alpha);
}

// The budget is checked every frame, the age only every 60th, unless there are too many texts.
// This runs after recording, and both paths keep entries stamped with the current frame.
void UiRenderer::Trim() {
  KeepWithinBudget();
  bool full = texts_.size() > kMaxCachedTexts;
  if (!full && frame_ % 60 != 0) return;
  // At frame 900 the limit is 600: entries last used in frame 600 or before go. With too many
  // texts it is the previous frame, which leaves only what this frame drew.
  uint64_t keepAfter = full ? frame_ - 1 : (frame_ > kUnusedFrames ? frame_ - kUnusedFrames : 0);
  std::erase_if(texts_, [&](auto& kv) {
    if (kv.second.lastUsed > keepAfter) return false;
    if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
    cachedBytes_ -= kv.second.bytes;
    return true;
  });
  std::erase_if(fits_, [&](auto& kv) { return kv.second.lastUsed <= keepAfter; });
  std::erase_if(images_, [&](auto& kv) {
    // An image whose Texture object no longer exists goes at this sweep, however recently it was
    // drawn.
    if (kv.second.lastUsed > keepAfter && !kv.second.source.expired()) return false;
    if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
    cachedBytes_ -= kv.second.texture ? kv.second.bytes : 0;
    return true;
  });
}

// Drops the least recently used textures until the total is down to the target. What the current
// frame used is not a candidate, so a frame that needs more than the budget by itself stays above
// it.
void UiRenderer::KeepWithinBudget() {
  if (cachedBytes_ <= cacheBudget_) return;
  // Down to 7/8 of the budget, so that scrolling does not sort the caches every frame.
  const size_t target = cacheBudget_ / 8 * 7;
  // For a text, `key` points to the string stored in texts_ and is valid until that entry is
  // erased. For an image it is the map key itself, the address of the Texture.
  struct Victim {
    uint64_t lastUsed;
    bool text;
    const void* key;
  };
  std::vector<Victim> victims;
  for (auto& [key, t] : texts_)
    if (t.lastUsed < frame_) victims.push_back({t.lastUsed, true, &key});
  for (auto& [key, img] : images_)
    if (img.lastUsed < frame_) victims.push_back({img.lastUsed, false, key});
  // Texts and images compete in one order, oldest first, whatever their size.
  std::sort(victims.begin(), victims.end(), [](const Victim& a, const Victim& b) { return a.lastUsed < b.lastUsed; });
  for (const Victim& v : victims) {
    if (cachedBytes_ <= target) break;
    if (v.text) {
      auto it = texts_.find(*static_cast<const std::string*>(v.key));
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      cachedBytes_ -= it->second.bytes;
      texts_.erase(it);
    } else {
      // The address is only looked up and not followed, as the Texture it belonged to may be gone.
      auto it = images_.find(static_cast<const Texture*>(v.key));
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      cachedBytes_ -= it->second.texture ? it->second.bytes : 0;
      images_.erase(it);
    }
  }
  // The fits of labels no longer drawn go with them.
  std::erase_if(fits_, [&](auto& kv) { return kv.second.lastUsed < frame_; });
}

}  // namespace kestrova::shell
