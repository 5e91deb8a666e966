/*
 * Cuts a sheet into frames, then moves, animates, hit-tests and draws them as one sprite.
 * NewSprite sets the frames and their size; each Update changes position, angle and current frame,
 * which the hit tests and Draw then read. The hit rectangle ignores the angle, so a turned sprite
 * is still tested upright.
 */
#include "screens/sprite.h"

#include <numbers>
#include <utility>

#include "base/screen.h"
#include "platform/graphics.h"

namespace tessarine {
namespace {

// Angles are measured in 1/256 of a full turn.
constexpr std::int64_t kFullTurn = 256;

}  // namespace

namespace detail {

SplitFrames splitFrames(const platform::Image& sheet, std::int64_t count) {
  SplitFrames out;
  out.frameWidth = sheet.Width() / count;
  out.frameHeight = sheet.Height();
  const int w = static_cast<int>(out.frameWidth);
  const int h = static_cast<int>(out.frameHeight);
  out.frames.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    platform::Image frame = platform::Image::Blank(w, h);
    platform::DrawOptions op;
    // A straight copy: blending onto the transparent frame would darken semi-transparent pixels.
    op.blend = platform::Blend::Copy;
    // The right side is excluded, so frames share no column: a sheet 101 wide cut in 2 gives
    // columns 0..49 and 50..99.
    frame.DrawImage(sheet.SubImage(platform::Rect{i * w, 0, (i + 1) * w, h}), op);
    out.frames.push_back(std::move(frame));
  }
  return out;
}

}  // namespace detail

Sprite NewSprite(const platform::Image& sheet, std::int64_t count) {
  detail::SplitFrames split = detail::splitFrames(sheet, count);
  Sprite s;
  s.frames = std::move(split.frames);
  s.imageWidth = split.frameWidth;
  s.imageHeight = split.frameHeight;
  return s;
}

void Sprite::Update() {
  ++_frameCount;
  x += vx;
  y += vy;

  // Mirror bounce at the screen edges; the far bound is inclusive.
  if (x < 0) {
    x = -x;
    vx = -vx;
  } else if (const std::int64_t bound = kScreenWidth - imageWidth; x >= bound) {
    // Reflects the overshoot about the bound: with a bound of 100, x = 103 becomes 97. At exactly
    // 100 only the speed turns.
    x = 2 * bound - x;
    vx = -vx;
  }
  if (y < 0) {
    y = -y;
    vy = -vy;
  } else if (const std::int64_t bound = kScreenHeight - imageHeight; y >= bound) {
    y = 2 * bound - y;
    vy = -vy;
  }

  angle += vAngle;
  // One correction is enough while vAngle stays within a full turn: 250 + 10 = 260 becomes 4.
  if (angle >= kFullTurn) {
    angle -= kFullTurn;
  } else if (angle < 0) {
    angle += kFullTurn;
  }

  if (animeSpeed <= 0) return;
  // The frame follows from the total tick count: at speed 10, ticks 10 to 19 give index 1.
  std::int64_t index = _frameCount / animeSpeed;
  const auto count = static_cast<std::int64_t>(frames.size());
  if (index >= count) {
    if (!isAnimeLoop) {
      animeSpeed = 0;
      return;
    }
    index %= count;
  }
  SetFrame(index);
}

void Sprite::SetAnimeSpeed(std::int64_t speed, bool loop) {
  animeSpeed = speed;
  isAnimeLoop = loop;
}

void Sprite::SetFrame(std::int64_t frame) {
  // Ignoring a bad index keeps currentFrame valid for GetImage, which does no check of its own.
  if (frame >= 0 && frame < static_cast<std::int64_t>(frames.size()) && frame != currentFrame) currentFrame = frame;
}

Sprite::Bounds Sprite::HitBounds() const {
  // Division rounds down: 50 percent of 101 is 50, and the margin (101 - 50) / 2 is 25.
  const std::int64_t w = imageWidth * hitArea / 100;
  const std::int64_t h = hitArea * imageHeight / 100;
  return Bounds{x + (imageWidth - w) / 2, y + (imageHeight - h) / 2, w, h};
}

bool Sprite::Contains(std::int64_t px, std::int64_t py) const {
  const Bounds b = HitBounds();
  return b.left <= px && px < b.left + b.width && b.top <= py && py < b.top + b.height;
}

bool Sprite::IsHitWith(const Sprite& other) const {
  const Bounds a = HitBounds();
  const Bounds b = other.HitBounds();
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

const platform::Image& Sprite::GetImage() const { return frames[static_cast<std::size_t>(currentFrame)]; }

void Sprite::Draw(platform::Image& screen) const {
  const double halfW = static_cast<double>(imageWidth) / 2;
  const double halfH = static_cast<double>(imageHeight) / 2;
  platform::DrawOptions op;
  // The centre goes to the origin first so that the turn is about it. An angle of 64 is a quarter
  // turn.
  op.geoM.Translate(-halfW, -halfH);
  op.geoM.Rotate(static_cast<double>(angle) * (2 * std::numbers::pi) * (1.0 / kFullTurn));
  op.geoM.Translate(halfW, halfH);
  op.geoM.Translate(static_cast<double>(x), static_cast<double>(y));
  screen.DrawImage(GetImage(), op);
}

}  // namespace tessarine
