/*
 * Turns a photo file into RGBA pixels and fits them to a screen. ReadPhotoFile loads the bytes
 * within a size limit, DecodePhoto picks a decoder by the leading bytes, and CoverScale resamples
 * a picture to an exact size, cropping what overhangs. PNGs are blended over black; JPEGs may be
 * decoded at a reduced scale and are then turned upright by their EXIF orientation. Reading and
 * decoding report failures as Error values with a readable message. No state is kept between
 * calls.
 */
#include "platform/photo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>
#include <variant>

#include "platform/files.h"
#include "platform/internal/codecs.h"

namespace tessarine::platform {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kJpegSignature[] = {0xff, 0xd8, 0xff};

// The size is compared first, so input shorter than the signature is no match and memcmp stays
// within it.
bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

// Rounds up, so a file one byte over a limit does not show as the limit itself: 1048577 bytes give
// "2 MB".
std::string megabytes(std::int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

// The photo's own words for why a decoder failed.
Error photoError(const codecs::Failure& failure) {
  using Kind = codecs::Failure::Kind;
  switch (failure.kind) {
    case Kind::CannotDecode:
      return Error("the picture cannot be decoded (" + failure.detail + ")");
    case Kind::TooLarge:
      return Error("the picture is too large (" + std::to_string(failure.width) + " x " +
                   std::to_string(failure.height) + " pixels; at most " + std::to_string(kPhotoMaxSide) +
                   " a side and " + std::to_string(kPhotoMaxPixels / 1'000'000) + " megapixels)");
    case Kind::CutShort:
      return Error("the picture is cut short (" + failure.detail + ")");
    case Kind::Damaged:
      break;
  }
  return Error("the picture is damaged (" + failure.detail + ")");
}

constexpr codecs::Limits kLimits{kPhotoMaxSide, kPhotoMaxPixels};

// The orientation value of an EXIF block ("Exif\0\0" and a TIFF structure), or 0 when it has none.
int exifOrientation(std::span<const std::uint8_t> block) {
  static constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  if (!startsWith(block, kExifHeader)) return 0;
  const std::span<const std::uint8_t> tiff = block.subspan(sizeof kExifHeader);
  // The TIFF header takes 8 bytes; this check also keeps `tiff.size() - 2` below from wrapping
  // round.
  if (tiff.size() < 8) return 0;
  bool little = false;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
    return 0;
  }
  // Callers check that offset + 2 (or + 4) lies inside.
  const auto u16 = [&](std::size_t offset) -> std::uint32_t {
    // The bytes 01 12 give 0x0112 in "MM" order and 0x1201 in "II" order.
    return little ? tiff[offset] | tiff[offset + 1] << 8 : tiff[offset] << 8 | tiff[offset + 1];
  };
  const auto u32 = [&](std::size_t offset) -> std::uint32_t {
    return little ? u16(offset) | u16(offset + 2) << 16 : u16(offset) << 16 | u16(offset + 2);
  };
  if (u16(2) != 42) return 0;
  const std::size_t ifd = u32(4);
  // Offsets count from the start of the TIFF data, not of the block; two bytes must be left there
  // for the entry count.
  if (ifd > tiff.size() - 2) return 0;
  const std::size_t entries = u16(ifd);
  constexpr std::uint32_t kOrientationTag = 0x0112;
  constexpr std::uint32_t kShortType = 3;
  for (std::size_t i = 0; i < entries; ++i) {
    // An entry is 12 bytes: tag and type of 2 each, count and value of 4 each. With the directory
    // at 8, entry 1 starts at 8 + 2 + 12 = 22.
    const std::size_t entry = ifd + 2 + 12 * i;
    if (entry + 12 > tiff.size()) return 0;
    if (u16(entry) != kOrientationTag) continue;
    if (u16(entry + 2) != kShortType) return 0;
    // A short sits in the first two bytes of the value field in either byte order.
    const std::uint32_t value = u16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
  }
  return 0;
}

// `stored` turned upright: orientation 2..8 mirror and/or turn it as the camera recorded.
Picture applyOrientation(const Picture& stored, int orientation) {
  if (orientation <= 1 || orientation > 8) return stored;
  const int w = stored.width;
  const int h = stored.height;
  // Orientations 5 to 8 swap the axes: 4000 x 3000 stored becomes 3000 x 4000.
  const bool turned = orientation >= 5;
  Picture out = codecs::BlankPicture(turned ? h : w, turned ? w : h);
  // Copying 32 bits at a time moves all four channels together, whatever their order.
  const auto* src = reinterpret_cast<const std::uint32_t*>(stored.rgba.data());
  auto* dst = reinterpret_cast<std::uint32_t*>(out.rgba.data());
  // Walks the output and looks up the source of each pixel, so every output pixel is written
  // exactly once.
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sx = x;
      int sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        // Mirrored along the main diagonal, which is a plain swap of x and y.
        case 5:
          sx = y;
          sy = x;
          break;
        // A quarter turn clockwise: for 4 x 3 stored, output (0, 0) comes from (0, 2), the stored
        // bottom left corner.
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        // A quarter turn the other way: output (0, 0) comes from the stored top right corner.
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      dst[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] =
          src[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sx)];
    }
  }
  return out;
}

Result<Picture> decodePng(std::span<const std::uint8_t> bytes) {
  codecs::Decoded decoded = codecs::DecodePng(bytes, kLimits);
  if (auto* failure = std::get_if<codecs::Failure>(&decoded)) return photoError(*failure);
  Picture picture = std::move(std::get<Picture>(decoded));
  // Transparent areas are shown over black.
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const unsigned a = picture.rgba[i + 3];
    if (a == 255) continue;
    // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    // Alpha 0 gives black.
    for (std::size_t c = 0; c < 3; ++c)
      picture.rgba[i + c] = static_cast<std::uint8_t>((picture.rgba[i + c] * a + 127) / 255);
    picture.rgba[i + 3] = 255;
  }
  return picture;
}

Result<Picture> decodeJpeg(std::span<const std::uint8_t> bytes, int coverWidth, int coverHeight) {
  // Decoded at the smallest scale at which the upright picture still covers the screen.
  const int orientation = JpegOrientation(bytes);
  const bool turned = orientation >= 5;
  codecs::JpegOptions options;
  // The cover size describes the upright picture, but the decoder sees the stored one, so a
  // sideways photo for 1920 x 1080 asks for 1080 x 1920.
  options.cover = turned ? std::pair{coverHeight, coverWidth} : std::pair{coverWidth, coverHeight};
  // Slightly damaged streams that still decode whole (as some cameras write them) are kept; one cut
  // short would play with its lower part missing.
  options.refuseIncomplete = true;
  codecs::Decoded decoded = codecs::DecodeJpeg(bytes, kLimits, options);
  if (auto* failure = std::get_if<codecs::Failure>(&decoded)) return photoError(*failure);
  return applyOrientation(std::get<Picture>(decoded), orientation);
}

// Per output pixel along one axis: the source pixels it draws on and their weights (summing to 1).
struct AxisTaps {
  std::vector<int> first;  // index into index/weight of each output pixel's first tap; one extra at the end
  std::vector<int> index;
  std::vector<float> weight;
};

// A box filter along one axis: each output pixel averages the source span beneath it, weighted by
// overlap. Halving 4 pixels to 2 gives output 0 the span 0 to 2, so pixels 0 and 1 at 0.5 each.
AxisTaps axisTaps(int sourceN, int outN, double scale) {
  AxisTaps taps;
  const double step = 1.0 / scale;  // source pixels per output pixel
  // Centres the crop: 400 source pixels to 100 at scale 0.5 has step 2 and offset 100, leaving out
  // 100 on either side.
  const double offset = (sourceN - outN * step) / 2;
  // When enlarging, the step falls below 1; a span of one whole source pixel is kept so that
  // neighbours blend instead of showing as blocks.
  const double half = std::max(step, 1.0) / 2;
  for (int i = 0; i < outN; ++i) {
    taps.first.push_back(static_cast<int>(taps.index.size()));
    const double centre = offset + (i + 0.5) * step;
    const double lo = centre - half;
    const double hi = centre + half;
    double sum = 0;
    const std::size_t start = taps.weight.size();
    for (int j = static_cast<int>(std::floor(lo)); j < hi; ++j) {
      const double w = std::min(hi, j + 1.0) - std::max(lo, static_cast<double>(j));
      if (w <= 0) continue;
      // A span may reach past the edge, where the edge pixel is repeated. Doubling 2 pixels to 4,
      // output 0 spans -0.25 to 0.75, and both its taps land on pixel 0.
      taps.index.push_back(std::clamp(j, 0, sourceN - 1));
      taps.weight.push_back(static_cast<float>(w));
      sum += w;
    }
    // Dividing by the sum keeps an area of one colour at its brightness.
    for (std::size_t k = start; k < taps.weight.size(); ++k) taps.weight[k] = static_cast<float>(taps.weight[k] / sum);
  }
  // The closing entry lets the taps of output pixel i run from first[i] to first[i + 1] for the
  // last pixel too.
  taps.first.push_back(static_cast<int>(taps.index.size()));
  return taps;
}

}  // namespace

Result<std::vector<std::uint8_t>> ReadPhotoFile(const std::string& path) {
  FileRead read = ReadFileBounded(path, static_cast<std::size_t>(kPhotoMaxFileBytes));
  switch (read.fault) {
    case FileRead::Fault::None:
      break;
    case FileRead::Fault::OpenFailed:
      if (read.error == ENOENT || read.error == ENOTDIR) return Error("the file does not exist (any more)");
      if (read.error == EACCES || read.error == EPERM) return Error("the file may not be read (permission denied)");
      return Error(std::string("the file cannot be opened (") + std::strerror(read.error) + ")");
    case FileRead::Fault::ReadFailed:
      return Error(std::string("the file cannot be read (") + std::strerror(read.error) + ")");
    case FileRead::Fault::Folder:
      return Error("it is a folder, not a picture");
    case FileRead::Fault::NotRegular:
      return Error("it is not an ordinary file");
    case FileRead::Fault::TooLarge:
      return Error("the file is too large (" + megabytes(static_cast<std::int64_t>(read.size)) + "; at most " +
                   megabytes(kPhotoMaxFileBytes) + ")");
    case FileRead::Fault::Grew:
      return Error("the file is too large (it grew while it was read; at most " + megabytes(kPhotoMaxFileBytes) + ")");
  }
  if (read.bytes.empty()) return Error("the file is empty");
  // A member of a local variable is not moved on return by itself; without std::move the whole
  // file would be copied.
  return std::move(read.bytes);
}

// Gives 1, meaning already upright, whenever the stream is malformed or carries no usable
// orientation.
int JpegOrientation(std::span<const std::uint8_t> bytes) {
  // Walk the marker segments up to the first scan; each length is checked against what is left.
  std::size_t pos = 2;
  // The walk starts after the two bytes of the start-of-image marker and needs four more for a
  // marker and its length; shorter input, even empty, skips the loop.
  while (pos + 4 <= bytes.size()) {
    if (bytes[pos] != 0xff) return 1;
    const std::uint8_t marker = bytes[pos + 1];
    if (marker == 0xff) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {  // no length
      pos += 2;
      continue;
    }
    if (marker == 0xda || marker == 0xd9) return 1;  // start of scan, end of image
    const std::size_t length = static_cast<std::size_t>(bytes[pos + 2]) << 8 | bytes[pos + 3];
    // The length counts its own two bytes but not the marker. In a 100-byte stream with pos = 2,
    // at most 96 fits; the loop condition keeps the subtraction from wrapping.
    if (length < 2 || length > bytes.size() - pos - 2) return 1;
    if (marker == 0xe1) {
      // APP1 segments also carry other data, such as XMP; those give 0 and the walk goes on to the
      // next segment.
      if (const int o = exifOrientation(bytes.subspan(pos + 4, length - 2)); o != 0) return o;
    }
    pos += 2 + length;
  }
  return 1;
}

Result<Picture> DecodePhoto(std::span<const std::uint8_t> bytes, int coverWidth, int coverHeight) {
  if (bytes.empty()) return Error("the file is empty");
  // The contents decide, not the file's name. The cover size goes only to the JPEG decoder; a PNG
  // ignores it.
  if (startsWith(bytes, kPngSignature)) return decodePng(bytes);
  if (startsWith(bytes, kJpegSignature)) return decodeJpeg(bytes, coverWidth, coverHeight);
  return Error("it is not a PNG or JPEG picture");
}

Picture CoverScale(const Picture& picture, int width, int height) {
  Picture out = codecs::BlankPicture(width, height);
  // An empty source would divide by zero below, so the blank picture is returned.
  if (picture.width <= 0 || picture.height <= 0) return out;
  // The larger ratio fills both sides: 4000 x 3000 onto 1920 x 1080 gives 0.48 and 0.36, and 0.48
  // makes it 1920 x 1440, of which 360 rows are cropped.
  const double scale =
      std::max(static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
  const AxisTaps across = axisTaps(picture.width, width, scale);
  const AxisTaps down = axisTaps(picture.height, height, scale);
  // Without output columns there are no taps, and the iterators from minmax_element could not be
  // dereferenced.
  if (across.index.empty()) return out;
  const std::size_t sourceRow = static_cast<std::size_t>(picture.width) * 4;
  // Only the source columns the output reaches are blended: a long panorama is mostly cropped away.
  const auto [firstColumn, lastColumn] = std::minmax_element(across.index.begin(), across.index.end());
  const std::size_t begin = static_cast<std::size_t>(*firstColumn) * 4;
  // One past the last value used, at four values a pixel: columns 100 to 299 give 400 to 1200.
  const std::size_t end = static_cast<std::size_t>(*lastColumn + 1) * 4;
  // As wide as the source, so that the column indices fit unchanged, though only `begin` to `end`
  // is ever filled.
  std::vector<float> row(sourceRow);
  for (int y = 0; y < height; ++y) {
    // Down first: one source-wide row of the blended source rows, then across it.
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(begin), row.begin() + static_cast<std::ptrdiff_t>(end), 0.0f);
    for (int t = down.first[static_cast<std::size_t>(y)]; t < down.first[static_cast<std::size_t>(y) + 1]; ++t) {
      const float w = down.weight[static_cast<std::size_t>(t)];
      const std::uint8_t* src =
          picture.rgba.data() + static_cast<std::size_t>(down.index[static_cast<std::size_t>(t)]) * sourceRow;
      // Sums stay in floating point between the two passes, so rounding happens only once, at the
      // end.
      for (std::size_t i = begin; i < end; ++i) row[i] += w * src[i];
    }
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (int x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int t = across.first[static_cast<std::size_t>(x)]; t < across.first[static_cast<std::size_t>(x) + 1]; ++t) {
        const float w = across.weight[static_cast<std::size_t>(t)];
        const float* px = row.data() + static_cast<std::size_t>(across.index[static_cast<std::size_t>(t)]) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += w * px[c];
      }
      // Adding 0.5 rounds to the nearest value; the clamp comes before the cast because converting
      // a float outside the byte's range is undefined.
      for (int c = 0; c < 4; ++c) dst[x * 4 + c] = static_cast<std::uint8_t>(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
    }
  }
  return out;
}

}  // namespace tessarine::platform
