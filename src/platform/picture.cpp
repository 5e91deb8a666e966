#include "platform/picture.h"

#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <string>
#include <variant>

#include "platform/internal/codecs.h"

namespace tessarine::platform {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kJpegSignature[] = {0xff, 0xd8};
// Largest picture we agree to decode (pixels); far above any asset, it keeps damaged headers from
// asking for gigabytes.
constexpr std::int64_t kMaxPixels = std::int64_t{16384} * 16384;
constexpr codecs::Limits kLimits{kMaxPixels, kMaxPixels};

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

// The decoder's own text after the format's name ("png: IHDR: CRC error").
Result<Picture> named(const char* format, codecs::Decoded decoded) {
  if (auto* picture = std::get_if<Picture>(&decoded)) return std::move(*picture);
  const auto& failure = std::get<codecs::Failure>(decoded);
  if (failure.kind == codecs::Failure::Kind::TooLarge) return Error(std::string(format) + ": picture too large");
  return Error(std::string(format) + ": " + failure.detail);
}

struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

Result<Picture> DecodePicture(std::span<const std::uint8_t> bytes) {
  if (startsWith(bytes, kPngSignature)) return named("png", codecs::DecodePng(bytes, kLimits));
  // The game's own files: a slightly damaged stream keeps what was decoded.
  if (startsWith(bytes, kJpegSignature)) return named("jpeg", codecs::DecodeJpeg(bytes, kLimits, {}));
  return Error("image: unknown format");
}

Result<std::vector<std::uint8_t>> CompressJpeg(const Picture& picture, int quality) {
  if (picture.width <= 0 || picture.height <= 0) return Error("jpeg: empty picture");
  std::unique_ptr<void, TjDeleter> tj(tjInitCompress());
  if (!tj) return Error("jpeg: " + std::string(tjGetErrorStr2(nullptr)));
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int subsampling = quality >= 95 ? TJSAMP_444 : TJSAMP_420;
  if (tjCompress2(tj.get(), picture.rgba.data(), picture.width, 0, picture.height, TJPF_RGBA, &out, &size, subsampling,
                  quality, TJFLAG_ACCURATEDCT) != 0) {
    Error err("jpeg: " + std::string(tjGetErrorStr2(tj.get())));
    tjFree(out);
    return err;
  }
  std::vector<std::uint8_t> bytes(out, out + size);
  tjFree(out);
  return bytes;
}

}  // namespace tessarine::platform
