// Drawable images: GPU-side pictures that can be drawn onto each other, filled, and cut into sub-images
// that share pixels. Made only while a Graphics (graphics.h) exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/picture.h"

namespace tessarine::platform {

// An RGBA colour with straight alpha, 0..255 per channel.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A rectangle (left, top)-(right, bottom); left and top inside, right and bottom outside.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A 2D affine transform x' = a*x + b*y + tx, y' = c*x + d*y + ty. Operations apply after the existing
// transform (like a chain of "then" steps).
struct GeoM {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  void Translate(double dx, double dy);
  void Scale(double sx, double sy);
  // Rotates by `radians`; positive turns clockwise on the y-down screen.
  void Rotate(double radians);
  // Applies the transform to a point.
  void Apply(double x, double y, double& outX, double& outY) const;
};

// How a transformed source is sampled.
enum class Filter { Nearest, Linear };

// How source pixels combine with the destination.
enum class Blend {
  SourceOver,  // ordinary alpha blending
  Copy,        // replace destination pixels (exact copy, alpha included)
};

// Options of Image::DrawImage. The defaults draw untransformed, nearest, blended.
struct DrawOptions {
  GeoM geoM;
  Filter filter = Filter::Nearest;
  Blend blend = Blend::SourceOver;
};

namespace detail {
struct Surface;  // the platform's storage behind an image (a texture); defined in image.cpp
}

// A drawable image: a rectangle of a shared pixel store. Copies and sub-images share pixels; the
// store lives as long as any image that uses it.
class Image {
 public:
  // An empty image of size 0 x 0 (draws nothing).
  Image() = default;
  // A new, fully transparent image of w x h pixels that can be drawn into.
  static Image Blank(int width, int height);
  // A new image holding the picture's pixels, same size, origin (0, 0).
  static Image FromPicture(const Picture& picture);

  int Width() const { return rect_.Width(); }
  int Height() const { return rect_.Height(); }
  bool IsEmpty() const { return surface_ == nullptr; }

  // The part `r` (in this image's own coordinates, clipped to it) as an image sharing these pixels.
  Image SubImage(Rect r) const;
  // Replaces every pixel of this image with `color` (no blending).
  void Fill(Color color);
  // Replaces every pixel of this image with transparent black.
  void Clear() { Fill(Color{0, 0, 0, 0}); }
  // Draws `src` onto this image through op.geoM (src pixel (0,0) is its top-left corner).
  void DrawImage(const Image& src, const DrawOptions& op = {});
  // Replaces this image's pixels with `rgba` (Width() x Height() x 4 bytes, straight alpha).
  void WritePixels(const std::vector<std::uint8_t>& rgba);
  // This image's pixels as RGBA, straight alpha (Width() x Height() x 4 bytes). For tests and tools.
  std::vector<std::uint8_t> ReadPixels() const;

 private:
  friend class Graphics;
  friend struct ImageAccess;
  Image(std::shared_ptr<detail::Surface> s, Rect r) : surface_(std::move(s)), rect_(r) {}
  std::shared_ptr<detail::Surface> surface_;
  Rect rect_;
};

// The pixel bytes that all images alive now hold between them. For tests and benchmarks.
std::size_t LiveImageBytes();

// How many times since the start a picture was made or written to (drawn or filled into, its pixels
// replaced, the screen drawn at once because it was read). Drawing onto the screen during a frame is
// only recorded and does not count. For tests: a screen that shows nothing new makes and writes none.
std::uint64_t ImageWrites();

}  // namespace tessarine::platform
