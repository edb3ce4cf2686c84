// The 2D game world's drawing model: sprites placed in world units, materials with a scrolling
// texture offset, frame animation, and the camera that maps the world onto the screen. The
// desktop shell draws it beneath the widgets (platform/shell/world_renderer.h); headless, it is
// plain state for the components and tests.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace kestrova {

// A renderer's material: its texture and the texture offset (in texture widths; the texture
// repeats, so an offset of 1 looks like 0).
struct Material {
  std::shared_ptr<Texture> mainTexture;
  float offsetX = 0, offsetY = 0;
  float tilingX = 1, tilingY = 1;  // texture repeats across the sprite's width and height
};

// Draws a sprite centred on its object's world position, `width` x `height` world units; a
// higher sortingOrder draws later (on top), equal orders in creation order.
class SpriteRenderer : public Component {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();
  float width = 1, height = 1;
  int sortingOrder = 0;

  // The renderer's own material, made on first use from `sharedMaterial` (or from the sprite).
  Material& material();
  std::shared_ptr<Material> sharedMaterial;
  bool hasOwnMaterial() const { return own_ != nullptr; }
  const Material* drawnMaterial() const { return own_ ? own_.get() : sharedMaterial.get(); }

 private:
  std::shared_ptr<Material> own_;
};

// Cycles the object's SpriteRenderer through `frames` at `framesPerSecond` x `speed` of game
// time; a speed of 0 holds the current frame.
class Animator : public Component {
 public:
  std::vector<std::shared_ptr<Sprite>> frames;
  float framesPerSecond = 8;
  float speed = 1;

  void Update() override;
  int currentFrame() const { return frame_; }

 private:
  double phase_ = 0;
  int frame_ = 0;
};

// An orthographic camera: the screen shows `orthographicSize` world units above and below the
// camera's object; the width follows the screen's aspect ratio.
class Camera2D : public Component {
 public:
  float orthographicSize = 5;
  Color background = Color::Rgb(0, 0, 0);

  static Camera2D* Main(const Engine& e);  // the first live, active camera
};

}  // namespace kestrova
