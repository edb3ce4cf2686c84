// Keys and the primary pointer as components read them. The shell (or a test) reports events
// between frames; the engine latches them at the start of each frame, so "down this frame" holds
// for exactly one frame.
#pragma once

#include <set>

namespace kestrova {

enum class Key { Space, Escape, Return, Backspace, Tab, Left, Right, Up, Down };

class InputState {
 public:
  // Events, reported between frames.
  void PressKey(Key k) { pendingDown_.insert(k); held_.insert(k); }
  void ReleaseKey(Key k) { pendingUp_.insert(k); held_.erase(k); }
  void PointerDown(float x, float y) { pointerX_ = x; pointerY_ = y; pendingPointerDown_ = true; pointerHeld_ = true; }
  void PointerMove(float x, float y) { pointerX_ = x; pointerY_ = y; }
  void PointerUp(float x, float y) { pointerX_ = x; pointerY_ = y; pendingPointerUp_ = true; pointerHeld_ = false; }

  // Called by the engine at the start of a frame.
  void Latch() {
    down_ = std::move(pendingDown_);
    up_ = std::move(pendingUp_);
    pendingDown_.clear();
    pendingUp_.clear();
    pointerDown_ = pendingPointerDown_;
    pointerUp_ = pendingPointerUp_;
    pendingPointerDown_ = pendingPointerUp_ = false;
  }

  // Reads, during a frame.
  bool GetKey(Key k) const { return held_.count(k) > 0; }
  bool GetKeyDown(Key k) const { return down_.count(k) > 0; }
  bool GetKeyUp(Key k) const { return up_.count(k) > 0; }
  // Button 0 is the primary pointer (left mouse button or a touch).
  bool GetMouseButtonDown(int button) const { return button == 0 && pointerDown_; }
  bool GetMouseButton(int button) const { return button == 0 && pointerHeld_; }
  bool GetMouseButtonUp(int button) const { return button == 0 && pointerUp_; }
  float pointerX() const { return pointerX_; }
  float pointerY() const { return pointerY_; }

 private:
  std::set<Key> held_, down_, up_, pendingDown_, pendingUp_;
  bool pointerHeld_ = false, pointerDown_ = false, pointerUp_ = false;
  bool pendingPointerDown_ = false, pendingPointerUp_ = false;
  float pointerX_ = 0, pointerY_ = 0;
};

enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight, PortraitUpsideDown, AutoRotation };

// The reference screen scenes are laid out on, in reference units: short x long portrait,
// long x short landscape.
inline constexpr float kReferenceShort = 540;
inline constexpr float kReferenceLong = 960;

// Landscape-left and landscape-right turn the reference screen; the others keep it portrait.
inline bool IsLandscape(ScreenOrientation o) {
  return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

}  // namespace kestrova
