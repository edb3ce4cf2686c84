/*
 * Turns the enabled sprites into textured copies in a draw list, going from world units through
 * reference units to output pixels. Record runs once per recording: it finds the camera, sorts and
 * places the sprites, and gets each texture from TextureOf, which uploads pixels on first use. The
 * frame counter stamps cache entries as they are used, and the end of Record drops those left
 * unused for too long.
 */
#include "platform/shell/world_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace kestrova::shell {

namespace {
// An entry last used 300 frames ago stays; at 301 its texture is destroyed.
constexpr uint64_t kUnusedFrames = 300;
// Clamps before scaling, so 0.5 gives 128 and 1.7 gives 255.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }
}  // namespace

// Must run while the SDL renderer still exists.
WorldRenderer::~WorldRenderer() {
  for (auto& [key, c] : cache_)
    if (c.texture) SDL_DestroyTexture(c.texture);
}

// Returns null for a texture without size or with fewer than four bytes per pixel; a 2 x 2 image
// needs 16.
SDL_Texture* WorldRenderer::TextureOf(const std::shared_ptr<Texture>& texture, DrawList& out) {
  if (!texture || texture->width <= 0 || texture->height <= 0 ||
      texture->rgba.size() < static_cast<size_t>(texture->width) * texture->height * 4)
    return nullptr;
  auto it = cache_.find(texture.get());
  if (it != cache_.end()) {
    // The key is a bare address, which a new texture can reuse after the old one is freed. The
    // weak pointer tells them apart.
    if (it->second.source.lock() == texture) {
      it->second.lastUsed = frame_;
      return it->second.texture;
    }
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    cache_.erase(it);
  }
  Cached c;
  c.source = texture;
  c.lastUsed = frame_;
  c.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, texture->width, texture->height);
  out.TextureMade();
  if (c.texture) {
    SDL_UpdateTexture(c.texture, nullptr, texture->rgba.data(), texture->width * 4);
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
  }
  // A failed creation is stored as null too, so it is not tried again every frame.
  cache_[texture.get()] = c;
  return c.texture;
}

void WorldRenderer::Record(const Engine& engine, const Viewport& vp, DrawList& out) {
  ++frame_;
  drawn_ = 0;
  Camera2D* camera = Camera2D::Main(engine);
  if (!camera || camera->orthographicSize <= 0 || vp.scale <= 0) return;
  const Vec3 cam = camera->gameObject().position();
  // With refH 960 and an orthographicSize of 5, one world unit is 96 reference units.
  const float ppu = vp.refH / (2 * camera->orthographicSize);  // reference units per world unit
  const UiRect area = vp.Area();

  list_ = engine.FindObjectsOfType<SpriteRenderer>();
  // Stability keeps equal orders in the sequence the engine returned.
  std::stable_sort(list_.begin(), list_.end(),
                   [](const SpriteRenderer* a, const SpriteRenderer* b) { return a->sortingOrder < b->sortingOrder; });
  for (SpriteRenderer* sr : list_) {
    if (!sr->enabled()) continue;
    const Material* mat = sr->drawnMaterial();
    std::shared_ptr<Texture> tex = mat && mat->mainTexture ? mat->mainTexture : (sr->sprite ? sr->sprite->texture : nullptr);
    SDL_Texture* t = TextureOf(tex, out);
    if (!t) continue;
    const Vec3 p = sr->gameObject().position();
    const float w = sr->width * ppu, h = sr->height * ppu;
    // World y grows upwards and screen y downwards, hence the minus: one unit above the camera is
    // centred at 480 - 96 = 384.
    UiRect ref{vp.refW / 2 + (p.x - cam.x) * ppu - w / 2, vp.refH / 2 - (p.y - cam.y) * ppu - h / 2, w, h};
    UiRect win = vp.ToWindow(ref);
    if (win.x > area.x + area.w || win.y > area.y + area.h || win.x + win.w < area.x || win.y + win.h < area.y) continue;
    const SDL_Color tint{Channel(sr->color.r), Channel(sr->color.g), Channel(sr->color.b), Channel(sr->color.a)};
    ++drawn_;
    const float tiling = mat ? std::max(1e-3f, mat->tilingX) : 1;
    // Keeps the fraction, so -0.25 becomes 0.75. The lower bound on tiling avoids dividing by zero
    // below.
    const float offset = mat ? mat->offsetX - std::floor(mat->offsetX) : 0;
    if (!mat || (offset == 0 && tiling == 1)) {
      SDL_FRect dst{win.x, win.y, win.w, win.h};
      out.Copy(t, nullptr, dst, tint);
      continue;
    }
    // The texture repeats: the strip shows u from offset to offset + tiling, cut at each whole
    // texture width.
    const float u0 = offset, u1 = offset + tiling;
    // Offset 0.75 with tiling 1 on a 100-pixel texture gives two pieces: pixels 75 to 100 fill the
    // first quarter, then 0 to 75 fill the rest. The extra 0.5 in the width covers seams between
    // pieces.
    for (float k = std::floor(u0); k < u1; k += 1) {
      const float ua = std::max(u0, k), ub = std::min(u1, k + 1);
      if (ub <= ua) continue;
      SDL_Rect src{static_cast<int>(std::floor((ua - k) * tex->width)), 0,
                   std::max(1, static_cast<int>(std::ceil((ub - ua) * tex->width))), tex->height};
      src.w = std::min(src.w, tex->width - src.x);
      if (src.w <= 0) continue;
      SDL_FRect dst{win.x + (ua - u0) / tiling * win.w, win.y, (ub - ua) / tiling * win.w + 0.5f, win.h};
      out.Copy(t, &src, dst, tint);
    }
  }
  // The pointers belong to the engine and are not kept between frames.
  list_.clear();
  std::erase_if(cache_, [&](auto& entry) {
    if (frame_ - entry.second.lastUsed <= kUnusedFrames) return false;
    if (entry.second.texture) SDL_DestroyTexture(entry.second.texture);
    return true;
  });
}

}  // namespace kestrova::shell
