// The play scene's layout in world units (the camera shows y from -5 to 5 and x from about -8.9
// to 8.9 on the 960 x 540 landscape screen). Tests and tools that steer the player read it.
#pragma once

namespace kestrova::flappylayout {

inline constexpr float kCameraSize = 5;      // half the visible height
inline constexpr float kPlayerX = -2.5f;
inline constexpr float kPlayerRadius = 0.32f;
inline constexpr float kPipeWidth = 1.3f;
inline constexpr float kPipeGap = 3.6f;      // free height between the two pipes of a pair
inline constexpr float kPipeLength = 12;     // each pipe reaches far beyond the screen
inline constexpr float kSpawnX = 10;         // just right of the screen
inline constexpr float kZoneOffsetX = 0.9f;  // the scoring zone sits just behind the pipe pair
inline constexpr float kPickupRadius = 0.3f;
// The movers' and hiders' settings: copies travel 2 units/s and hide once they are off the left.
inline constexpr float kMoveSpeed = 2;
inline constexpr float kLifetime = 11.5f;
inline constexpr int kPipePool = 4;
inline constexpr int kCoinPool = 6;
inline constexpr int kDiamondPool = 6;

}  // namespace kestrova::flappylayout
