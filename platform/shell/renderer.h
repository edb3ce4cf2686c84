// Draws the engine's widget tree with an SDL renderer: parents before children, siblings in
// order, hidden objects and their subtrees skipped, CanvasGroup alpha multiplied down the tree.
// A ScrollView's children are clipped to its rectangle, with a scroll bar while it has more to
// show.
// Labels use DejaVu Sans (bold from its bold face, italic slanted by SDL_ttf) rendered at the
// window's scale so text stays sharp. Characters that DejaVu Sans lacks come from Noto Color
// Emoji when it is installed, in their own colours and scaled to the line, and the rest from
// Symbola (ⓘ and other signs) in the label's colour; a label that mixes fonts breaks lines only
// at its newlines; rendered text and uploaded images are cached within a budget of texture
// bytes and dropped once unused for a few seconds. A frame is recorded first (draw_list.h) and
// drawn from its recording. A Texture is uploaded once: to show new pixels, put a new
// Texture in the Image's sprite or the RawImage (as a download does), rather than editing the
// pixels of one already on screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/shell/draw_list.h"
#include "platform/shell/label_fit.h"
#include "platform/shell/viewport.h"
#include "platform/ui.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace kestrova::shell {

// The folder of Debian's fonts-dejavu-core, or $KESTROVA_FONT_DIR when set.
std::string DefaultFontDir();
// Debian's fonts-noto-color-emoji, or $KESTROVA_EMOJI_FONT when set.
std::string DefaultEmojiFont();
// Debian's fonts-symbola (signs, arrows and enclosed letters that DejaVu lacks), or
// $KESTROVA_SYMBOL_FONT when set.
std::string DefaultSymbolFont();

// The renderer's own inks for an input's text and its placeholder, on a light field.
inline const Color kInputInk = Color::Rgb(28, 32, 48);
inline const Color kPlaceholderInk = Color::Rgb(96, 102, 124);
// Behind the text of an input whose text is selected.
inline const Color kSelectionFill = Color::Rgb(176, 200, 255);

// What an input field shows: its display text (masked for passwords), or the placeholder while
// it is empty.
struct InputVisual {
  std::string text;
  bool placeholder = false;
};
InputVisual VisibleInputText(const InputField& field);

class UiRenderer {
 public:
  // SDL_ttf must be initialised (TTF_Init) for the renderer's lifetime.
  explicit UiRenderer(SDL_Renderer* renderer, std::string fontDir = DefaultFontDir(),
                      std::string emojiFont = DefaultEmojiFont(), std::string symbolFont = DefaultSymbolFont());
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // False when the fonts could not be opened; error() says why. Drawing still shows shapes.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Records the frame (recorded()): the clear to the letterbox colour, then every root object's
  // tree. `pressed` is drawn darker (the widget held under the pointer).
  void Record(const Engine& engine, const Viewport& viewport, const Selectable* pressed = nullptr);
  const DrawList& recorded() const { return list_; }
  // Records the frame and draws it.
  void Draw(const Engine& engine, const Viewport& viewport, const Selectable* pressed = nullptr);

  // Recorded after the clear, inside the screen's area, before the widgets (the game world).
  std::function<void(const Engine&, const Viewport&, DrawList&)> underlay;

  size_t cachedTextCount() const { return texts_.size(); }
  // Rendered labels and uploaded images are kept within one budget of texture bytes: past it,
  // those not drawn in the current frame (rows scrolled out of view) go first, least recently
  // drawn first. What one frame draws is always kept, so a frame never lacks its own texts.
  static constexpr size_t kDefaultCacheBudgetBytes = 4u << 20;
  void set_cacheBudget(size_t bytes) { cacheBudget_ = bytes; }
  size_t cachedBytes() const { return cachedBytes_; }
  void ClearCaches();

 private:
  struct CachedText {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    bool coloured = false;  // drawn in its own colours (emoji), not tinted
    size_t bytes = 0;
    uint64_t lastUsed = 0;
  };
  struct CachedImage {
    std::weak_ptr<Texture> source;
    const uint8_t* pixels = nullptr;
    size_t bytes = 0;
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
  };
  struct CachedFit {
    LabelFit fit;
    uint64_t lastUsed = 0;
  };
  struct Frame;

  TTF_Font* Font(FontStyle style, int pixelSize);
  TTF_Font* EmojiFont();
  TTF_Font* SymbolFont(int pixelSize);
  bool NeedsEmoji(TTF_Font* font, const std::string& text);
  SDL_Surface* RenderMixed(TTF_Font* font, const std::string& text, Color color, TextAlign align);
  const CachedText* RenderText(const std::string& text, FontStyle style, int pixelSize, int wrapWidth,
                               TextAlign align, Color color);
  SDL_Texture* ImageTexture(const std::shared_ptr<Texture>& texture);

  void DrawNode(Frame& f, const GameObject& o, float originX, float originY, float alpha);
  void FillRect(const UiRect& windowRect, Color c, float alpha);
  void DrawImage(Frame& f, const Image& img, const UiRect& r, float alpha);
  void DrawRawImage(Frame& f, const RawImage& img, const UiRect& r, float alpha);
  void DrawTexture(SDL_Texture* t, const UiRect& windowRect, float fill, Color c, float alpha);
  void DrawLabel(Frame& f, const std::string& text, FontStyle style, int fontSize, Color c, TextAlign align,
                 bool wrap, const UiRect& r, float alpha, int minFontSize = 0);
  // The label as it fits its box (window units), remembered while it is drawn.
  const LabelFit& Fitted(const std::string& text, FontStyle style, int px, int minPx, int wrapWidth,
                         const UiRect& box, TextAlign align, Color c);
  // A rendered label at (x, y) in window units, tinted by `c` unless it carries its own colours.
  void DrawText(const CachedText& t, float x, float y, Color c, float alpha);
  void DrawInput(Frame& f, const InputField& field, const UiRect& r, float alpha);
  void DrawToggle(Frame& f, const Toggle& t, const GameObject& o, const UiRect& r, float alpha);
  void DrawSlider(Frame& f, const Slider& s, const UiRect& r, float alpha);
  static bool HasLooks(const GameObject& o);
  void DrawScrollView(Frame& f, const ScrollView& view, const GameObject& o, const UiRect& r, float alpha);
  void Trim();
  void KeepWithinBudget();

  SDL_Renderer* renderer_;
  DrawList list_;
  std::string fontDir_;
  std::string emojiPath_;
  TTF_Font* emoji_ = nullptr;
  bool emojiTried_ = false;
  std::string symbolPath_;
  std::unordered_map<int, TTF_Font*> symbols_;  // by pixel size
  std::string error_;
  std::unordered_map<int, TTF_Font*> fonts_;  // key: pixel size * 4 + style
  std::unordered_map<std::string, CachedText> texts_;
  std::unordered_map<const Texture*, CachedImage> images_;
  std::unordered_map<std::string, CachedFit> fits_;
  uint64_t frame_ = 0;
  size_t cacheBudget_ = kDefaultCacheBudgetBytes;
  size_t cachedBytes_ = 0;
};

}  // namespace kestrova::shell
