#include "game/block_map.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tessarine {

namespace {

// A cell is a block when strictly more than this share of its pixels is opaque.
constexpr double kBlockOpaqueShare = 0.1;

}  // namespace

BlockMap BuildBlockMap(const platform::Picture& picture) {
  const std::int64_t w = picture.width;
  const std::int64_t h = picture.height;
  const std::int64_t cols = (w + kBlockSize - 1) / kBlockSize;
  const std::int64_t rows = (h + kBlockSize - 1) / kBlockSize;
  BlockMap map(static_cast<std::size_t>(rows), std::vector<std::int64_t>(static_cast<std::size_t>(cols), kCellEmpty));
  // One pass over the pixels, row by row: each pixel row adds its opaque count to the cells it crosses.
  std::vector<std::int64_t> opaque(static_cast<std::size_t>(cols));
  for (std::int64_t r = 0; r < rows; ++r) {
    std::fill(opaque.begin(), opaque.end(), 0);
    const std::int64_t y0 = r * kBlockSize;
    const std::int64_t y1 = std::min(y0 + kBlockSize, h);
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t c = 0; c < cols; ++c) {
        const std::int64_t x1 = std::min((c + 1) * kBlockSize, w);
        std::int64_t n = 0;
        for (std::int64_t x = c * kBlockSize; x < x1; ++x) {
          n += picture.AlphaAt(static_cast<int>(x), static_cast<int>(y)) != 0 ? 1 : 0;
        }
        opaque[static_cast<std::size_t>(c)] += n;
      }
    }
    for (std::int64_t c = 0; c < cols; ++c) {
      const std::int64_t total = (std::min((c + 1) * kBlockSize, w) - c * kBlockSize) * (y1 - y0);
      const std::int64_t n = opaque[static_cast<std::size_t>(c)];
      std::int64_t value = kCellEmpty;
      if (static_cast<double>(n) / static_cast<double>(total) > kBlockOpaqueShare) {
        value = kCellBlock;
      } else if (n >= 1) {
        value = kCellImageParts;
      }
      map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = value;
    }
  }
  return map;
}

}  // namespace tessarine
