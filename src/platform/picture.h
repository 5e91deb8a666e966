// Decoded pictures: PNG or JPEG bytes turned into straight-alpha RGBA pixels in memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace tessarine::platform {

// A decoded picture: width x height pixels, origin (0, 0), 4 bytes per pixel (R, G, B, A), rows top to
// bottom, straight (not premultiplied) alpha. A JPEG decodes with alpha 255 everywhere.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // Alpha of pixel (x, y); x and y must lie inside the picture.
  std::uint8_t AlphaAt(int x, int y) const {
    return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + 3];
  }
};

// Decodes PNG or JPEG bytes, chosen by the content's signature (never by a name).
// Unrecognised bytes fail with "image: unknown format"; damaged data with the decoder's own text.
Result<Picture> DecodePicture(std::span<const std::uint8_t> bytes);

// Encodes `picture` as a baseline JPEG of `quality` (1..100, 4:2:0 below 95, 4:4:4 from 95 on); alpha
// is dropped.
Result<std::vector<std::uint8_t>> CompressJpeg(const Picture& picture, int quality);

}  // namespace tessarine::platform
