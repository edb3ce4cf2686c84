// A frame as the renderers record it: the drawing calls in order (clear, clip, fill, texture
// copy), with everything each call reads (rectangles, colours, the texture). Recording a frame
// is cheap (no pixels are touched); replaying it draws it. Its fingerprint is folded from the
// calls themselves, so whatever a renderer draws is in it by construction: two frames with the
// same fingerprint draw the same pixels, and the window skips replaying a frame whose fingerprint
// equals the one on screen.
//
// A texture is known by its address. A renderer that makes a new texture says so (TextureMade),
// which changes the fingerprint, so that a new texture at the address of a freed one is never
// taken for it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace kestrova::shell {

class DrawList {
 public:
  void Clear();
  // Fills the whole target (clip off) in an opaque colour.
  void ClearTarget(SDL_Color c);
  // Later calls draw inside `clip` only; null draws everywhere.
  void SetClip(const SDL_Rect* clip);
  // A rectangle in colour `c`, blended unless opaque.
  void Fill(const SDL_FRect& r, SDL_Color c);
  // `src` of texture `t` (null: all of it) onto `dst`, tinted by `mod` (alpha too).
  void Copy(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color mod);
  void TextureMade() { ++made_; }

  void Replay(SDL_Renderer* renderer) const;
  // The calls, and how many textures had been made when they were recorded.
  uint64_t fingerprint() const { return (hash_ ^ made_) * 1099511628211ull; }
  size_t size() const { return calls_.size(); }

 private:
  enum class Kind : uint8_t { ClearTarget, Clip, NoClip, Fill, Copy, CopyPart };
  struct Call {
    Kind kind;
    SDL_Color color;
    SDL_Texture* texture;
    SDL_Rect src;  // also the clip
    SDL_FRect dst;
  };
  void Fold(uint64_t v) {
    // FNV-1a over 64-bit words: the fingerprint only needs to tell frames apart.
    hash_ ^= v;
    hash_ *= 1099511628211ull;
  }
  void FoldRect(const SDL_FRect& r);
  void FoldRect(const SDL_Rect& r);
  void FoldColor(SDL_Color c) { Fold(uint64_t{c.r} | uint64_t{c.g} << 8 | uint64_t{c.b} << 16 | uint64_t{c.a} << 24); }
  void Push(const Call& call);

  std::vector<Call> calls_;
  uint64_t hash_ = 1469598103934665603ull;
  uint64_t made_ = 0;  // every texture made so far, by whoever records here
};

}  // namespace kestrova::shell
