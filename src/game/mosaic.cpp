#include "game/mosaic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tessarine {

namespace {

// Spacing of the jittered grid the cells grow from, and how far (in spacings) a seed may stray.
constexpr int kSpacing = 60;
constexpr float kJitter = 0.8f;
constexpr int kGridCols = kScreenWidth / kSpacing;   // 32
constexpr int kGridRows = kScreenHeight / kSpacing;  // 18
// The grid sits this much lower than the screen's top, so that the border between its 12th and 13th
// rows, where the glass ends, falls between y = 680 and 730 or so.
constexpr int kGridTop = 15;
// Panes of the first rows of the grid are glass; the cells' own shapes make the ragged lower edge, and a
// straight run of lead closes off the rare pane that would hang lower than this.
constexpr int kGlassRows = 12;
constexpr float kGlassLowest = 740.0f;
// See-through openings: this many, each clearing the cells whose seeds lie within the radius.
constexpr int kOpenings = 3;
constexpr float kOpeningRadius = 105.0f;
// Leading: half its width between two panes (it is as wide again where a pane meets an opening).
constexpr float kLeadHalfWidth = 2.6f;
// Width of the darker rim inside each pane, as if the glass thickened towards the lead.
constexpr float kBevelWidth = 16.0f;

struct Rng {
  std::uint64_t state;
  std::uint64_t Next() {
    // splitmix64
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24); }
};

struct Pane {
  float x = 0, y = 0;
  bool glass = false;
  std::array<float, 3> colour{};
};

float clamp255(float v) { return std::clamp(v, 0.0f, 255.0f); }

// The pane's colour: the mean of the picture around its seed, a little richer, as coloured glass is.
std::array<float, 3> paneColour(const platform::Picture& picture, float cx, float cy, Rng& rng) {
  constexpr int kReach = kSpacing / 3;
  constexpr int kStep = 3;
  std::array<float, 3> sum{};
  int n = 0;
  for (int y = static_cast<int>(cy) - kReach; y <= static_cast<int>(cy) + kReach; y += kStep) {
    for (int x = static_cast<int>(cx) - kReach; x <= static_cast<int>(cx) + kReach; x += kStep) {
      const int sx = std::clamp(x, 0, picture.width - 1);
      const int sy = std::clamp(y, 0, picture.height - 1);
      const std::uint8_t* p =
          picture.rgba.data() +
          (static_cast<std::size_t>(sy) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(sx)) * 4;
      for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += p[c];
      ++n;
    }
  }
  const float grey = (sum[0] + sum[1] + sum[2]) / (3.0f * static_cast<float>(n));
  const float light = 0.94f + 0.12f * rng.Unit();
  std::array<float, 3> out{};
  for (std::size_t c = 0; c < 3; ++c) {
    const float mean = sum[c] / static_cast<float>(n);
    out[c] = clamp255((grey + (mean - grey) * 1.35f) * light + 6.0f);
  }
  return out;
}

// A small integer hash for the grain.
std::uint32_t hash2(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

}  // namespace

std::uint64_t MosaicSeed(const platform::Picture& picture) {
  // FNV-1a over a sparse, fixed sample of the pixels: cheap, and any real change of picture moves it.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const std::size_t step = 97;
  for (std::size_t i = 0; i < picture.rgba.size(); i += step) {
    h ^= picture.rgba[i];
    h *= 0x100000001b3ULL;
  }
  h ^= static_cast<std::uint64_t>(picture.width) << 32 | static_cast<std::uint32_t>(picture.height);
  return h * 0x100000001b3ULL;
}

platform::Picture MakeMosaic(const platform::Picture& picture) {
  Rng rng{MosaicSeed(picture)};

  std::array<std::array<float, 2>, kOpenings> openings{};
  for (auto& o : openings) {
    o[0] = 220.0f + rng.Unit() * (kScreenWidth - 440.0f);
    o[1] = 150.0f + rng.Unit() * 380.0f;
  }

  std::vector<Pane> panes(static_cast<std::size_t>(kGridCols * kGridRows));
  for (int gy = 0; gy < kGridRows; ++gy) {
    for (int gx = 0; gx < kGridCols; ++gx) {
      Pane& pane = panes[static_cast<std::size_t>(gy * kGridCols + gx)];
      pane.x = (static_cast<float>(gx) + 0.5f + kJitter * (rng.Unit() - 0.5f)) * kSpacing;
      pane.y = (static_cast<float>(gy) + 0.5f + kJitter * (rng.Unit() - 0.5f)) * kSpacing + kGridTop;
      pane.glass = gy < kGlassRows;
      for (const auto& o : openings) {
        if (std::hypot(pane.x - o[0], pane.y - o[1]) < kOpeningRadius) pane.glass = false;
      }
      pane.colour = paneColour(picture, pane.x, pane.y, rng);
    }
  }

  platform::Picture out;
  out.width = kScreenWidth;
  out.height = kScreenHeight;
  out.rgba.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 4, 0);
  const auto grainSeed = static_cast<std::uint32_t>(rng.Next());
  // The sheen depends on 0.8 x + y alone: one table instead of a sine per pixel.
  std::vector<float> sheenOf(static_cast<std::size_t>(kScreenWidth + kScreenHeight + 2));
  for (std::size_t k = 0; k < sheenOf.size(); ++k) {
    const float wave = 0.5f + 0.5f * std::sin(static_cast<float>(k) * 0.0045f);
    sheenOf[k] = 18.0f * wave * wave;
  }
  // Nothing lies below the lowest glass pane's reach.
  const int lastRow = std::min(kScreenHeight, (kGlassRows + 1) * kSpacing + kGridTop);

  for (int y = 0; y < lastRow; ++y) {
    const int gy = std::max(y - kGridTop, 0) / kSpacing;
    const float fy = static_cast<float>(y) + 0.5f;
    std::uint8_t* row = out.rgba.data() + static_cast<std::size_t>(y) * kScreenWidth * 4;
    for (int x = 0; x < kScreenWidth; ++x) {
      const int gx = x / kSpacing;
      const float fx = static_cast<float>(x) + 0.5f;
      // The nearest and second-nearest seeds among the neighbouring grid cells.
      int nearest = -1;
      int second = -1;
      float d1 = 1e30f;
      float d2 = 1e30f;
      for (int ny = std::max(gy - 1, 0); ny <= std::min(gy + 1, kGridRows - 1); ++ny) {
        for (int nx = std::max(gx - 1, 0); nx <= std::min(gx + 1, kGridCols - 1); ++nx) {
          const int i = ny * kGridCols + nx;
          const Pane& p = panes[static_cast<std::size_t>(i)];
          const float d = (p.x - fx) * (p.x - fx) + (p.y - fy) * (p.y - fy);
          if (d < d1) {
            d2 = d1;
            second = nearest;
            d1 = d;
            nearest = i;
          } else if (d < d2) {
            d2 = d;
            second = i;
          }
        }
      }
      const Pane& pane = panes[static_cast<std::size_t>(nearest)];
      if (!pane.glass) continue;
      const Pane& other = panes[static_cast<std::size_t>(second)];
      // Distance to the border between the two panes (the perpendicular bisector of their seeds).
      const float gx2 = other.x - pane.x;
      const float gy2 = other.y - pane.y;
      const float gap = std::sqrt(gx2 * gx2 + gy2 * gy2);
      float edge = (d2 - d1) / (2.0f * gap);
      float lead = other.glass ? kLeadHalfWidth : 2.0f * kLeadHalfWidth;
      if (fy >= kGlassLowest) continue;
      if (kGlassLowest - fy < edge) {
        edge = kGlassLowest - fy;
        lead = 2.0f * kLeadHalfWidth;
      }

      std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
      const float grain =
          static_cast<float>(hash2(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), grainSeed) & 15u) -
          7.5f;
      if (edge < lead) {
        // The lead came: dark, with a faint rounded ridge along its middle.
        const float ridge = 1.0f - edge / lead;
        const float v = 26.0f + 22.0f * ridge * ridge + grain * 0.5f;
        px[0] = static_cast<std::uint8_t>(clamp255(v));
        px[1] = static_cast<std::uint8_t>(clamp255(v - 2.0f));
        px[2] = static_cast<std::uint8_t>(clamp255(v - 4.0f));
        px[3] = 255;
        continue;
      }
      // The glass: darker at its rim, a soft diagonal sheen of light across the window, a little grain.
      const float rim = std::min((edge - lead) / kBevelWidth, 1.0f);
      const float shade = 0.72f + 0.28f * rim * (2.0f - rim);
      const float light = sheenOf[static_cast<std::size_t>(fx * 0.8f + fy)] + grain;
      px[0] = static_cast<std::uint8_t>(clamp255(pane.colour[0] * shade + light));
      px[1] = static_cast<std::uint8_t>(clamp255(pane.colour[1] * shade + light));
      px[2] = static_cast<std::uint8_t>(clamp255(pane.colour[2] * shade + light));
      px[3] = 255;
    }
  }
  return out;
}

}  // namespace tessarine
