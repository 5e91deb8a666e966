// Sprites: a picture cut into equal frames side by side, with a position, a hit area, frame animation
// and simple motion.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace tessarine {

// A framed picture on the logical screen. Owns its frames (independent copies of the sheet's columns).
class Sprite {
 public:
  // Hit rectangle: left, top, width, height in logical pixels.
  struct Bounds {
    std::int64_t left, top, width, height;
  };

  // Advances one tick: counter, motion with mirror bounce at the screen edges, rotation, animation.
  void Update();
  // Sets the animation speed (updates per frame; <= 0 stops) and whether it wraps around.
  void SetAnimeSpeed(std::int64_t speed, bool loop);
  // The index of the frame that is drawn.
  std::int64_t CurrentFrame() const { return currentFrame; }
  // Shows `frame` when it is a valid index different from the current one; otherwise does nothing.
  void SetFrame(std::int64_t frame);
  // The hit rectangle: hitArea percent of the frame, centred.
  Bounds HitBounds() const;
  // True when (x, y) lies in the hit rectangle (left/top inside, right/bottom outside).
  bool Contains(std::int64_t x, std::int64_t y) const;
  // True when the two hit rectangles overlap with positive area.
  bool IsHitWith(const Sprite& other) const;
  // The current frame.
  const platform::Image& GetImage() const;
  // Draws the current frame at (x, y), turned by angle about its centre.
  void Draw(platform::Image& screen) const;

  std::vector<platform::Image> frames;
  std::int64_t imageWidth = 0;
  std::int64_t imageHeight = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t vx = 0;
  std::int64_t vy = 0;
  std::int64_t angle = 0;
  std::int64_t vAngle = 0;
  std::int64_t currentFrame = 0;
  std::int64_t hitArea = 100;
  std::int64_t _frameCount = 0;  // NOLINT(readability-identifier-naming): the game's own field name
  std::int64_t animeSpeed = 0;
  bool isAnimeLoop = true;
};

// Cuts `sheet` into `count` equal columns (1 <= count <= sheet width) and makes a sprite of them.
Sprite NewSprite(const platform::Image& sheet, std::int64_t count);

// Internals of sprites, declared here for the tests only.
namespace detail {

// The frames cut from a sheet, and the size of one frame in pixels.
struct SplitFrames {
  std::vector<platform::Image> frames;
  std::int64_t frameWidth = 0;
  std::int64_t frameHeight = 0;
};

// Copies `count` columns of `sheet` (sheet width / count pixels each) into new images; leftover
// columns at the right edge belong to no frame.
SplitFrames splitFrames(const platform::Image& sheet, std::int64_t count);

}  // namespace detail

}  // namespace tessarine
