// A photo-like JPEG made in memory, for the benchmarks that decode or play a player's picture.
#pragma once

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessarine::bench {

// A photo-like w x h JPEG at quality 90 (sky, sun, hills, grain): busy enough to cost what a photo costs.
inline std::vector<std::uint8_t> PhotoJpeg(int w, int h) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  std::uint32_t noise = 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = static_cast<int>(noise >> 28) - 8;
      const bool hill = y > h * 0.55 + h * 0.08 * std::sin(x / 700.0) + h * 0.02 * std::sin(x / 90.0);
      const bool sun = std::hypot(x - w * 0.72, y - h * 0.23) < h * 0.09;
      int r = 80 + y / 30, g = 140 + y / 50, b = 230 - y / 50;
      if (sun) r = 255, g = 214, b = 110;
      if (hill) r = 60 + static_cast<int>(50 * std::sin(x / 300.0)), g = 150 + (y % 200) / 8, b = 60;
      const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
      rgb[i] = static_cast<std::uint8_t>(std::clamp(r + grain, 0, 255));
      rgb[i + 1] = static_cast<std::uint8_t>(std::clamp(g + grain, 0, 255));
      rgb[i + 2] = static_cast<std::uint8_t>(std::clamp(b + grain, 0, 255));
    }
  }
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), w, w * 3, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
  std::vector<std::uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

}  // namespace tessarine::bench
