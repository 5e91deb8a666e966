#include "platform/photo.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"

namespace tessarine::platform {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kJpegSignature[] = {0xff, 0xd8, 0xff};

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

std::string megabytes(std::int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

// Refuses header dimensions beyond the limits, before anything of that size is allocated.
std::optional<Error> checkDimensions(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return Error("the picture is damaged (it claims to have no pixels)");
  if (width > kPhotoMaxSide || height > kPhotoMaxSide || width * height > kPhotoMaxPixels) {
    return Error("the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels; at most " + std::to_string(kPhotoMaxSide) + " a side and " +
                 std::to_string(kPhotoMaxPixels / 1'000'000) + " megapixels)");
  }
  return std::nullopt;
}

Picture blankPicture(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return p;
}

// ---- PNG, through libpng's full API: every colour type and depth, with the values as stored (the
// simplified API would treat 16-bit samples as linear light and brighten them).

// The most that deflate expands its input: a 258-byte match coded in 2 bits.
constexpr std::int64_t kDeflateMaxRatio = 1032;

struct PngSource {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  char message[160] = {};
};

void pngError(png_structp png, png_const_charp text) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", text);
  png_longjmp(png, 1);
}

void pngWarning(png_structp /*png*/, png_const_charp /*text*/) {}

void pngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->pos) png_error(png, "the file ends too early");
  std::memcpy(out, source->data + source->pos, count);
  source->pos += count;
}

// The two steps that libpng may leave by longjmp hold no object with a destructor.
bool pngReadHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

bool pngReadPixels(png_structp png, png_infop info, png_bytepp rows, png_size_t rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int colorType = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to an alpha channel
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0) {
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected pixel layout");
  png_read_image(png, rows);
  return true;
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// True unless a chunk before the pixels (libpng reads those whole as the header is read) states a length
// that runs past the end of the file. libpng allocates a chunk's stated length before it reads the bytes,
// and only warns when that is beyond its limit: 95 bytes claiming an EXIF block of 822 MB were enough.
bool headerChunksFit(std::span<const std::uint8_t> bytes) {
  std::size_t pos = 8;  // past the signature
  while (bytes.size() - pos >= 8) {
    const std::uint8_t* at = bytes.data() + pos;
    if (std::memcmp(at + 4, "IDAT", 4) == 0) return true;
    const std::size_t length = (std::size_t{at[0]} << 24) | (std::size_t{at[1]} << 16) | (std::size_t{at[2]} << 8) | at[3];
    const std::size_t room = bytes.size() - pos - 8;  // after the length and the name
    if (length > room || room - length < 4) return false;  // the data and its 4-byte check
    pos += 8 + length + 4;
  }
  return true;  // cut short in a chunk's header: libpng says so
}

Result<Picture> decodePng(std::span<const std::uint8_t> bytes) {
  PngSource source;
  source.data = bytes.data();
  source.size = bytes.size();
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
  if (reader.png == nullptr) return Error("the picture cannot be decoded (out of memory)");
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) return Error("the picture cannot be decoded (out of memory)");
  png_set_read_fn(reader.png, &source, pngRead);
  // Our own limits below give the clearer message; libpng's stay out of the way.
  png_set_user_limits(reader.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  if (!headerChunksFit(bytes)) return Error("the picture is damaged (a part of it is longer than the file)");

  if (!pngReadHeader(reader.png, reader.info)) {
    return Error(std::string("the picture is damaged (") + source.message + ")");
  }
  const std::int64_t width = png_get_image_width(reader.png, reader.info);
  const std::int64_t height = png_get_image_height(reader.png, reader.info);
  if (auto err = checkDimensions(width, height)) return *err;
  // A few bytes can claim the largest picture; the pixels must fit in the file before they are allocated.
  const std::int64_t bitsPerPixel =
      std::int64_t{png_get_bit_depth(reader.png, reader.info)} * png_get_channels(reader.png, reader.info);
  if (width * height * bitsPerPixel / 8 > kDeflateMaxRatio * static_cast<std::int64_t>(bytes.size())) {
    return Error("the picture is damaged (the file is too short for " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels)");
  }

  Picture picture = blankPicture(static_cast<int>(width), static_cast<int>(height));
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = picture.rgba.data() + y * rowBytes;
  if (!pngReadPixels(reader.png, reader.info, rows.data(), rowBytes)) {
    return Error(std::string("the picture is damaged (") + source.message + ")");
  }

  // Transparent areas are shown over black.
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const unsigned a = picture.rgba[i + 3];
    if (a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c)
      picture.rgba[i + c] = static_cast<std::uint8_t>((picture.rgba[i + c] * a + 127) / 255);
    picture.rgba[i + 3] = 255;
  }
  return picture;
}

// ---- JPEG, through TurboJPEG.

struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};

// The orientation value of an EXIF block ("Exif\0\0" and a TIFF structure), or 0 when it has none.
int exifOrientation(std::span<const std::uint8_t> block) {
  static constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  if (!startsWith(block, kExifHeader)) return 0;
  const std::span<const std::uint8_t> tiff = block.subspan(sizeof kExifHeader);
  if (tiff.size() < 8) return 0;
  bool little = false;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
    return 0;
  }
  // Callers check that offset + 2 (or + 4) lies inside.
  const auto u16 = [&](std::size_t offset) -> std::uint32_t {
    return little ? tiff[offset] | tiff[offset + 1] << 8 : tiff[offset] << 8 | tiff[offset + 1];
  };
  const auto u32 = [&](std::size_t offset) -> std::uint32_t {
    return little ? u16(offset) | u16(offset + 2) << 16 : u16(offset) << 16 | u16(offset + 2);
  };
  if (u16(2) != 42) return 0;
  const std::size_t ifd = u32(4);
  if (ifd > tiff.size() - 2) return 0;
  const std::size_t entries = u16(ifd);
  constexpr std::uint32_t kOrientationTag = 0x0112;
  constexpr std::uint32_t kShortType = 3;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    if (entry + 12 > tiff.size()) return 0;
    if (u16(entry) != kOrientationTag) continue;
    if (u16(entry + 2) != kShortType) return 0;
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
  const bool turned = orientation >= 5;
  Picture out = blankPicture(turned ? h : w, turned ? w : h);
  const auto* src = reinterpret_cast<const std::uint32_t*>(stored.rgba.data());
  auto* dst = reinterpret_cast<std::uint32_t*>(out.rgba.data());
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
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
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

// Whether `decode`, which has already written into `picture` (zeroed before), reached its last row. A
// written RGBA row has opaque pixels; a CMYK row may hold zeros, so one that does is tried again over
// other bytes.
template <typename Decode>
bool lastRowWritten(Picture& picture, bool cmyk, const Decode& decode) {
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
  const auto lastRow = picture.rgba.end() - static_cast<std::ptrdiff_t>(rowBytes);
  const auto untouched = [&](std::uint8_t value) {
    return std::all_of(lastRow, picture.rgba.end(), [value](std::uint8_t b) { return b == value; });
  };
  if (!untouched(0)) return true;
  if (!cmyk) return false;
  std::fill(lastRow, picture.rgba.end(), std::uint8_t{0xff});
  decode();
  return !untouched(0xff);
}

Result<Picture> decodeJpeg(std::span<const std::uint8_t> bytes, int coverWidth, int coverHeight) {
  std::unique_ptr<void, TjDeleter> tj(tjInitDecompress());
  if (!tj) return Error("the picture cannot be decoded (" + std::string(tjGetErrorStr2(nullptr)) + ")");
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(tj.get(), bytes.data(), size, &width, &height, &subsampling, &colorspace) != 0) {
    return Error("the picture is damaged (" + std::string(tjGetErrorStr2(tj.get())) + ")");
  }
  if (auto err = checkDimensions(width, height)) return *err;

  // The smallest of the decoder's scales at which the upright picture still covers the screen.
  const int orientation = JpegOrientation(bytes);
  const bool turned = orientation >= 5;
  const int needW = turned ? coverHeight : coverWidth;
  const int needH = turned ? coverWidth : coverHeight;
  tjscalingfactor best{1, 1};
  int factorCount = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
  for (int i = 0; factors != nullptr && i < factorCount; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num * best.denom >= best.num * f.denom) continue;  // not smaller than the best so far
    if (TJSCALED(width, f) >= needW && TJSCALED(height, f) >= needH) best = f;
  }
  const int scaledW = TJSCALED(width, best);
  const int scaledH = TJSCALED(height, best);

  // TurboJPEG turns no CMYK into RGB: take the inks and convert them here.
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  Picture picture = blankPicture(scaledW, scaledH);
  // A file cut short would play with its lower part missing: refuse it. Other warnings (a slightly
  // damaged stream that still decodes whole, as some cameras write them) keep what was decoded.
  const auto decode = [&] {
    return tjDecompress2(tj.get(), bytes.data(), size, picture.rgba.data(), scaledW, scaledW * 4, scaledH,
                         cmyk ? TJPF_CMYK : TJPF_RGBA, 0);
  };
  if (decode() != 0) {
    const std::string message = tjGetErrorStr2(tj.get());
    if (tjGetErrorCode(tj.get()) != TJERR_WARNING) return Error("the picture is damaged (" + message + ")");
    if (message.find("Premature end") != std::string::npos) return Error("the picture is cut short (" + message + ")");
    // TurboJPEG also calls an error a warning when a warning came before it, and then leaves the rows it
    // did not reach as they were: the picture is whole only if its last row was written.
    if (!lastRowWritten(picture, cmyk, decode)) return Error("the picture is damaged (" + message + ")");
  }
  if (cmyk) {
    // The inks come inverted, as Adobe's programs (and libjpeg-turbo) store them: 255 is no ink.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
      const unsigned k = picture.rgba[i + 3];
      for (std::size_t c = 0; c < 3; ++c)
        picture.rgba[i + c] = static_cast<std::uint8_t>((picture.rgba[i + c] * k + 127) / 255);
      picture.rgba[i + 3] = 255;
    }
  }
  return applyOrientation(picture, orientation);
}

// Per output pixel along one axis: the source pixels it draws on and their weights (summing to 1).
struct AxisTaps {
  std::vector<int> first;  // index into index/weight of each output pixel's first tap; one extra at the end
  std::vector<int> index;
  std::vector<float> weight;
};

AxisTaps axisTaps(int sourceN, int outN, double scale) {
  AxisTaps taps;
  const double step = 1.0 / scale;  // source pixels per output pixel
  const double offset = (sourceN - outN * step) / 2;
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
      taps.index.push_back(std::clamp(j, 0, sourceN - 1));
      taps.weight.push_back(static_cast<float>(w));
      sum += w;
    }
    for (std::size_t k = start; k < taps.weight.size(); ++k) taps.weight[k] = static_cast<float>(taps.weight[k] / sum);
  }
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
  return std::move(read.bytes);
}

int JpegOrientation(std::span<const std::uint8_t> bytes) {
  // Walk the marker segments up to the first scan; each length is checked against what is left.
  std::size_t pos = 2;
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
    if (length < 2 || length > bytes.size() - pos - 2) return 1;
    if (marker == 0xe1) {
      if (const int o = exifOrientation(bytes.subspan(pos + 4, length - 2)); o != 0) return o;
    }
    pos += 2 + length;
  }
  return 1;
}

Result<Picture> DecodePhoto(std::span<const std::uint8_t> bytes, int coverWidth, int coverHeight) {
  if (bytes.empty()) return Error("the file is empty");
  if (startsWith(bytes, kPngSignature)) return decodePng(bytes);
  if (startsWith(bytes, kJpegSignature)) return decodeJpeg(bytes, coverWidth, coverHeight);
  return Error("it is not a PNG or JPEG picture");
}

Picture CoverScale(const Picture& picture, int width, int height) {
  Picture out = blankPicture(width, height);
  if (picture.width <= 0 || picture.height <= 0) return out;
  const double scale =
      std::max(static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
  const AxisTaps across = axisTaps(picture.width, width, scale);
  const AxisTaps down = axisTaps(picture.height, height, scale);
  if (across.index.empty()) return out;
  const std::size_t sourceRow = static_cast<std::size_t>(picture.width) * 4;
  // Only the source columns the output reaches are blended: a long panorama is mostly cropped away.
  const auto [firstColumn, lastColumn] = std::minmax_element(across.index.begin(), across.index.end());
  const std::size_t begin = static_cast<std::size_t>(*firstColumn) * 4;
  const std::size_t end = static_cast<std::size_t>(*lastColumn + 1) * 4;
  std::vector<float> row(sourceRow);
  for (int y = 0; y < height; ++y) {
    // Down first: one source-wide row of the blended source rows, then across it.
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(begin), row.begin() + static_cast<std::ptrdiff_t>(end), 0.0f);
    for (int t = down.first[static_cast<std::size_t>(y)]; t < down.first[static_cast<std::size_t>(y) + 1]; ++t) {
      const float w = down.weight[static_cast<std::size_t>(t)];
      const std::uint8_t* src =
          picture.rgba.data() + static_cast<std::size_t>(down.index[static_cast<std::size_t>(t)]) * sourceRow;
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
      for (int c = 0; c < 4; ++c) dst[x * 4 + c] = static_cast<std::uint8_t>(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
    }
  }
  return out;
}

}  // namespace tessarine::platform
