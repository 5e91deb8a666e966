#include "platform/internal/codecs.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tessarine::platform::codecs {

namespace {

Failure failure(Failure::Kind kind, std::string detail) { return Failure{kind, std::move(detail), 0, 0}; }

// Refuses header dimensions beyond the limits, before anything of that size is allocated.
std::optional<Failure> checkDimensions(std::int64_t width, std::int64_t height, const Limits& limits) {
  if (width <= 0 || height <= 0) return failure(Failure::Kind::Damaged, "it claims to have no pixels");
  if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels) {
    return Failure{Failure::Kind::TooLarge, "", width, height};
  }
  return std::nullopt;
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

// ---- JPEG, through TurboJPEG.

struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};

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

}  // namespace

Picture BlankPicture(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return p;
}

Decoded DecodePng(std::span<const std::uint8_t> bytes, const Limits& limits) {
  PngSource source;
  source.data = bytes.data();
  source.size = bytes.size();
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
  if (reader.png == nullptr) return failure(Failure::Kind::CannotDecode, "out of memory");
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) return failure(Failure::Kind::CannotDecode, "out of memory");
  png_set_read_fn(reader.png, &source, pngRead);
  // The limits below give the clearer message; libpng's stay out of the way.
  png_set_user_limits(reader.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  if (!headerChunksFit(bytes)) return failure(Failure::Kind::Damaged, "a part of it is longer than the file");

  if (!pngReadHeader(reader.png, reader.info)) return failure(Failure::Kind::Damaged, source.message);
  const std::int64_t width = png_get_image_width(reader.png, reader.info);
  const std::int64_t height = png_get_image_height(reader.png, reader.info);
  if (auto err = checkDimensions(width, height, limits)) return *err;
  // A few bytes can claim the largest picture; the pixels must fit in the file before they are allocated.
  const std::int64_t bitsPerPixel =
      std::int64_t{png_get_bit_depth(reader.png, reader.info)} * png_get_channels(reader.png, reader.info);
  if (width * height * bitsPerPixel / 8 > kDeflateMaxRatio * static_cast<std::int64_t>(bytes.size())) {
    return failure(Failure::Kind::Damaged, "the file is too short for " + std::to_string(width) + " x " +
                                               std::to_string(height) + " pixels");
  }

  Picture picture = BlankPicture(static_cast<int>(width), static_cast<int>(height));
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = picture.rgba.data() + y * rowBytes;
  if (!pngReadPixels(reader.png, reader.info, rows.data(), rowBytes)) {
    return failure(Failure::Kind::Damaged, source.message);
  }
  return picture;
}

Decoded DecodeJpeg(std::span<const std::uint8_t> bytes, const Limits& limits, const JpegOptions& options) {
  std::unique_ptr<void, TjDeleter> tj(tjInitDecompress());
  if (!tj) return failure(Failure::Kind::CannotDecode, tjGetErrorStr2(nullptr));
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(tj.get(), bytes.data(), size, &width, &height, &subsampling, &colorspace) != 0) {
    return failure(Failure::Kind::Damaged, tjGetErrorStr2(tj.get()));
  }
  if (auto err = checkDimensions(width, height, limits)) return *err;

  tjscalingfactor best{1, 1};
  if (options.cover) {
    const auto [needW, needH] = *options.cover;
    int factorCount = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
    for (int i = 0; factors != nullptr && i < factorCount; ++i) {
      const tjscalingfactor f = factors[i];
      if (f.num * best.denom >= best.num * f.denom) continue;  // not smaller than the best so far
      if (TJSCALED(width, f) >= needW && TJSCALED(height, f) >= needH) best = f;
    }
  }
  const int scaledW = TJSCALED(width, best);
  const int scaledH = TJSCALED(height, best);

  // TurboJPEG turns no CMYK into RGB: take the inks and convert them here.
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  Picture picture = BlankPicture(scaledW, scaledH);
  const auto decode = [&] {
    return tjDecompress2(tj.get(), bytes.data(), size, picture.rgba.data(), scaledW, scaledW * 4, scaledH,
                         cmyk ? TJPF_CMYK : TJPF_RGBA, 0);
  };
  if (decode() != 0) {
    const std::string message = tjGetErrorStr2(tj.get());
    if (tjGetErrorCode(tj.get()) != TJERR_WARNING) return failure(Failure::Kind::Damaged, message);
    // A warning: slightly damaged data, as some cameras write it, that may still have decoded whole.
    if (options.refuseIncomplete) {
      // A file cut short would show with its lower part missing.
      if (message.find("Premature end") != std::string::npos) return failure(Failure::Kind::CutShort, message);
      // TurboJPEG also calls an error a warning when a warning came before it, and then leaves the rows
      // it did not reach as they were: the picture is whole only if its last row was written.
      if (!lastRowWritten(picture, cmyk, decode)) return failure(Failure::Kind::Damaged, message);
    }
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
  return picture;
}

}  // namespace tessarine::platform::codecs
