// A player's own picture: DecodePhoto on PNG or JPEG bytes from anywhere, then CoverScale of what it
// decodes, as the picture stage does, for a screen size picked from the input. The sizes are small (the
// game's 960 x 540 costs up to a second per input under the sanitizers); the arithmetic is the same.
//
// Pictures whose header claims more than kMaxFuzzPixels (but that the game would still accept) are
// skipped, so that each input runs in milliseconds; the size checks themselves are still fuzzed. At
// 4 megapixels a narrow, turned JPEG (376 x 8965, EXIF orientation 7) took 0.4 s of CPU under the
// sanitizers, too close to the one-second limit on a busy machine; larger pictures take the same paths.
#include <turbojpeg.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>

#include "fuzz_check.h"
#include "platform/photo.h"

namespace {

namespace platform = tessarine::platform;

constexpr std::int64_t kMaxFuzzPixels = 1'500'000;

struct Size {
  int width;
  int height;
};
// The screens covered: the game's shape, and a few that stress the scaler's edges (one pixel, very
// wide, very tall, odd).
constexpr Size kCoverSizes[] = {{96, 54}, {64, 36}, {1, 1}, {300, 7}, {7, 300}, {33, 19}};

// The width and height the header claims, or 0 x 0 when it cannot be read here.
Size claimedSize(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= 24 && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) {
    const auto u32 = [&](std::size_t at) {
      return static_cast<std::int64_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    };
    const std::int64_t w = u32(16);
    const std::int64_t h = u32(20);
    return {static_cast<int>(std::min<std::int64_t>(w, 1 << 30)), static_cast<int>(std::min<std::int64_t>(h, 1 << 30))};
  }
  struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
  };
  static const std::unique_ptr<void, TjDeleter> tj(tjInitDecompress());
  int w = 0;
  int h = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tj && tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &subsampling,
                                &colorspace) == 0) {
    return {w, h};
  }
  // TurboJPEG's header reader gives up on unusual sampling factors that the decoder still takes: the
  // largest frame header (SOF0 to SOF2) in the bytes says what the decoder would be asked to hold.
  Size largest{0, 0};
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] != 0xff || bytes[i + 1] < 0xc0 || bytes[i + 1] > 0xc2) continue;
    const int fh = bytes[i + 5] << 8 | bytes[i + 6];
    const int fw = bytes[i + 7] << 8 | bytes[i + 8];
    if (std::int64_t{fw} * fh > std::int64_t{largest.width} * largest.height) largest = {fw, fh};
  }
  return largest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const Size claimed = claimedSize(bytes);
  const std::int64_t pixels = std::int64_t{claimed.width} * claimed.height;
  const bool accepted = claimed.width <= platform::kPhotoMaxSide && claimed.height <= platform::kPhotoMaxSide &&
                        pixels <= platform::kPhotoMaxPixels;
  if (accepted && pixels > kMaxFuzzPixels) return 0;

  const Size cover = kCoverSizes[size % std::size(kCoverSizes)];
  auto decoded = platform::DecodePhoto(bytes, cover.width, cover.height);
  if (!decoded) {
    FUZZ_CHECK(!decoded.error().Text().empty());
    return 0;
  }
  const platform::Picture& picture = decoded.value();
  FUZZ_CHECK(picture.width > 0 && picture.height > 0);
  FUZZ_CHECK(picture.rgba.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) FUZZ_CHECK(picture.rgba[i] == 255);

  const platform::Picture scaled = platform::CoverScale(picture, cover.width, cover.height);
  FUZZ_CHECK(scaled.width == cover.width && scaled.height == cover.height);
  FUZZ_CHECK(scaled.rgba.size() == static_cast<std::size_t>(cover.width) * static_cast<std::size_t>(cover.height) * 4);
  return 0;
}
