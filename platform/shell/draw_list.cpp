/*
 * Records a frame's drawing calls in a vector while folding them into a running hash, then replays
 * them through SDL. Push stores the call and folds only its kind; each recording method then folds
 * the fields that kind uses. A field that Replay starts to read must be folded too, or different
 * frames could share a fingerprint.
 */
#include "platform/shell/draw_list.h"

#include <bit>

namespace kestrova::shell {

// Leaves made_ alone: it counts across frames, so a new texture at a reused address still changes
// the fingerprint.
void DrawList::Clear() {
  calls_.clear();
  hash_ = 1469598103934665603ull;
}

void DrawList::FoldRect(const SDL_FRect& r) {
  Fold(uint64_t{std::bit_cast<uint32_t>(r.x)} << 32 | std::bit_cast<uint32_t>(r.y));
  Fold(uint64_t{std::bit_cast<uint32_t>(r.w)} << 32 | std::bit_cast<uint32_t>(r.h));
}

// Casting to 32 bits first keeps a negative y from sign-extending over x: y = -1 fills just the
// low half, as 0xFFFFFFFF.
void DrawList::FoldRect(const SDL_Rect& r) {
  Fold(uint64_t{static_cast<uint32_t>(r.x)} << 32 | static_cast<uint32_t>(r.y));
  Fold(uint64_t{static_cast<uint32_t>(r.w)} << 32 | static_cast<uint32_t>(r.h));
}

void DrawList::Push(const Call& call) {
  Fold(static_cast<uint64_t>(call.kind));
  calls_.push_back(call);
}

void DrawList::ClearTarget(SDL_Color c) {
  // Set before recording and folding, so clears that differ only in alpha, which draw alike,
  // match.
  c.a = 255;
  Push({Kind::ClearTarget, c, nullptr, {}, {}});
  FoldColor(c);
}

void DrawList::SetClip(const SDL_Rect* clip) {
  if (!clip) return Push({Kind::NoClip, {}, nullptr, {}, {}});
  Push({Kind::Clip, {}, nullptr, *clip, {}});
  FoldRect(*clip);
}

void DrawList::Fill(const SDL_FRect& r, SDL_Color c) {
  Push({Kind::Fill, c, nullptr, {}, r});
  FoldColor(c);
  FoldRect(r);
}

void DrawList::Copy(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color mod) {
  Push({src ? Kind::CopyPart : Kind::Copy, mod, t, src ? *src : SDL_Rect{}, dst});
  Fold(reinterpret_cast<uintptr_t>(t));
  FoldColor(mod);
  if (src) FoldRect(*src);
  FoldRect(dst);
}

void DrawList::Replay(SDL_Renderer* r) const {
  for (const Call& c : calls_) {
    switch (c.kind) {
      case Kind::ClearTarget:
        SDL_RenderSetClipRect(r, nullptr);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, 255);
        SDL_RenderClear(r);
        break;
      case Kind::Clip:
        SDL_RenderSetClipRect(r, &c.src);
        break;
      case Kind::NoClip:
        SDL_RenderSetClipRect(r, nullptr);
        break;
      case Kind::Fill:
        SDL_SetRenderDrawBlendMode(r, c.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderFillRectF(r, &c.dst);
        break;
      case Kind::Copy:
      case Kind::CopyPart:
        // Tint and alpha are state of the texture, which may still carry an earlier copy's values.
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        SDL_RenderCopyF(r, c.texture, c.kind == Kind::CopyPart ? &c.src : nullptr, &c.dst);
        break;
    }
  }
}

}  // namespace kestrova::shell
