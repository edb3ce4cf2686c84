// Records the 2D game world (platform/render2d.h) through the scene's camera: sprites sorted by
// sortingOrder (equal orders in creation order), each centred on its object, materials with a
// texture offset drawn repeating. It is the UiRenderer's underlay, recorded after the clear and
// before the widgets, so the widgets of a scene sit on top of its world.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/render2d.h"
#include "platform/shell/draw_list.h"
#include "platform/shell/viewport.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace kestrova::shell {

class WorldRenderer {
 public:
  explicit WorldRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~WorldRenderer();
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;

  // Nothing without a live camera in the engine's scenes.
  void Record(const Engine& engine, const Viewport& viewport, DrawList& out);
  size_t drawnLastFrame() const { return drawn_; }

 private:
  struct Cached {
    std::weak_ptr<Texture> source;
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
  };
  SDL_Texture* TextureOf(const std::shared_ptr<Texture>& texture, DrawList& out);

  SDL_Renderer* renderer_;
  std::unordered_map<const Texture*, Cached> cache_;
  std::vector<SpriteRenderer*> list_;
  uint64_t frame_ = 0;
  size_t drawn_ = 0;
};

}  // namespace kestrova::shell
