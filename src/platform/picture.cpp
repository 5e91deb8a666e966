#include "platform/picture.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <string>

namespace tessarine::platform {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kJpegSignature[] = {0xff, 0xd8};
// Largest picture we agree to decode (pixels); far above any asset, it keeps damaged headers from
// asking for gigabytes.
constexpr std::size_t kMaxPixels = std::size_t{16384} * 16384;

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

Result<Picture> decodePng(std::span<const std::uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    Error err("png: " + std::string(image.message));
    png_image_free(&image);
    return err;
  }
  image.format = PNG_FORMAT_RGBA;
  if (static_cast<std::size_t>(image.width) * image.height > kMaxPixels) {
    png_image_free(&image);
    return Error("png: picture too large");
  }
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
    Error err("png: " + std::string(image.message));
    png_image_free(&image);
    return err;
  }
  return picture;
}

struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};

Result<Picture> decodeJpeg(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<void, TjDeleter> tj(tjInitDecompress());
  if (!tj) return Error("jpeg: " + std::string(tjGetErrorStr2(nullptr)));
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                          &subsampling, &colorspace) != 0) {
    return Error("jpeg: " + std::string(tjGetErrorStr2(tj.get())));
  }
  if (width <= 0 || height <= 0 || static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxPixels) {
    return Error("jpeg: picture too large");
  }
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // TJPF_RGBA fills alpha with 255. A warning (slightly damaged but decodable data) keeps the picture.
  if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), picture.rgba.data(), width,
                    width * 4, height, TJPF_RGBA, 0) != 0 &&
      tjGetErrorCode(tj.get()) != TJERR_WARNING) {
    return Error("jpeg: " + std::string(tjGetErrorStr2(tj.get())));
  }
  return picture;
}

}  // namespace

Result<Picture> DecodePicture(std::span<const std::uint8_t> bytes) {
  if (startsWith(bytes, kPngSignature)) return decodePng(bytes);
  if (startsWith(bytes, kJpegSignature)) return decodeJpeg(bytes);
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
