// The player's own pictures: reading outside files, decoding every PNG and JPEG kind, the camera's
// orientation, refusing broken files and decompression bombs, and the cover scaling.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/photo.h"
#include "support/test_support.h"

namespace tessarine::platform {
namespace {

using test::PixelAt;
using test::Rgba;
using Bytes = std::vector<std::uint8_t>;

constexpr int kCoverW = 1920;
constexpr int kCoverH = 1080;

// ---- fixtures

// A PNG written by libpng from samples given at the file's own depth, packed as the format wants.
struct PngSpec {
  int width = 5;
  int height = 3;
  int colorType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;  // tRNS of a palette picture
};

void appendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void noFlush(png_structp) {}

int channelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// samples(x, y, channel) gives each sample at the file's depth.
template <class F>
Bytes EncodePng(const PngSpec& spec, F samples) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.depth,
               spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.paletteAlpha.empty()) {
    png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
  }
  png_write_info(png, info);
  const int channels = channelsOf(spec.colorType);
  const int bitsPerPixel = channels * spec.depth;
  std::vector<Bytes> rows(static_cast<std::size_t>(spec.height),
                          Bytes(static_cast<std::size_t>((spec.width * bitsPerPixel + 7) / 8)));
  for (int y = 0; y < spec.height; ++y) {
    Bytes& row = rows[static_cast<std::size_t>(y)];
    int bit = 0;
    for (int x = 0; x < spec.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const unsigned v = samples(x, y, c);
        if (spec.depth == 16) {
          row[static_cast<std::size_t>(bit / 8)] = static_cast<std::uint8_t>(v >> 8);
          row[static_cast<std::size_t>(bit / 8 + 1)] = static_cast<std::uint8_t>(v);
        } else {
          const int shift = 8 - spec.depth - bit % 8;
          row[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(v << shift);
        }
        bit += spec.depth;
      }
    }
  }
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (auto& row : rows) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG compressed by TurboJPEG from `pixels` laid out as `format`.
Bytes EncodeJpeg(const Bytes& pixels, int w, int h, int format, int subsampling, int flags = 0) {
  tjhandle tj = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int pixelSize = tjPixelSize[format];
  EXPECT_EQ(tjCompress2(tj, pixels.data(), w, w * pixelSize, h, format, &buffer, &size, subsampling, 95, flags), 0)
      << tjGetErrorStr2(tj);
  Bytes out(buffer, buffer + size);
  tjFree(buffer);
  tjDestroy(tj);
  return out;
}

// Four flat quadrants: top left, top right, bottom left, bottom right.
struct Quadrants {
  Rgba tl, tr, bl, br;
};
constexpr Rgba kRed{230, 20, 20, 255};
constexpr Rgba kGreen{20, 200, 40, 255};
constexpr Rgba kBlue{30, 40, 220, 255};
constexpr Rgba kWhite{250, 250, 250, 255};

Bytes QuadrantPixels(int w, int h, const Quadrants& q) {
  Bytes out(static_cast<std::size_t>(w * h * 3));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgba c = y < h / 2 ? (x < w / 2 ? q.tl : q.tr) : (x < w / 2 ? q.bl : q.br);
      const std::size_t i = static_cast<std::size_t>((y * w + x) * 3);
      out[i] = c.r;
      out[i + 1] = c.g;
      out[i + 2] = c.b;
    }
  }
  return out;
}

// `jpeg` with an EXIF block holding `orientation` inserted after its start marker.
Bytes WithOrientation(Bytes jpeg, int orientation, bool littleEndian) {
  const auto u16 = [&](unsigned v) {
    return littleEndian ? Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}
                        : Bytes{static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  };
  Bytes tiff = littleEndian ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
  const auto add = [&](const Bytes& b) { tiff.insert(tiff.end(), b.begin(), b.end()); };
  add(u16(42));
  add(littleEndian ? Bytes{8, 0, 0, 0} : Bytes{0, 0, 0, 8});  // first IFD right after the header
  add(u16(2));                                                // two entries: one before the orientation
  add(u16(0x010f));                                           // Make, ASCII, 4 bytes inline
  add(u16(2));
  add(littleEndian ? Bytes{4, 0, 0, 0} : Bytes{0, 0, 0, 4});
  add(Bytes{'A', 'B', 'C', 0});
  add(u16(0x0112));  // Orientation, SHORT, count 1
  add(u16(3));
  add(littleEndian ? Bytes{1, 0, 0, 0} : Bytes{0, 0, 0, 1});
  add(u16(static_cast<unsigned>(orientation)));
  add(Bytes{0, 0});
  add(Bytes{0, 0, 0, 0});  // no next IFD
  Bytes segment{0xff, 0xe1};
  const std::size_t length = 2 + 6 + tiff.size();
  segment.push_back(static_cast<std::uint8_t>(length >> 8));
  segment.push_back(static_cast<std::uint8_t>(length));
  for (char c : std::string("Exif\0\0", 6)) segment.push_back(static_cast<std::uint8_t>(c));
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

// A PNG chunk with its CRC.
Bytes PngChunk(const char* type, const Bytes& data) {
  Bytes out;
  const auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  };
  be32(static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  be32(static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  return out;
}

// A PNG whose header claims w x h RGBA pixels, followed by a few bytes of image data.
Bytes PngClaiming(std::uint32_t w, std::uint32_t h) {
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  for (std::uint32_t v : {w, h}) {
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
  }
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  for (const Bytes& chunk :
       {PngChunk("IHDR", ihdr), PngChunk("IDAT", Bytes{0x78, 0x9c, 0x03, 0x00}), PngChunk("IEND", Bytes{})}) {
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

bool Near(Rgba a, Rgba b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         a.a == b.a;
}

std::string Show(Rgba c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) +
         ")";
}

Rgba At(const Picture& p, int x, int y) { return PixelAt(p.rgba, p.width, x, y); }

void ExpectQuadrants(const Picture& p, const Quadrants& q, int tolerance) {
  const int x0 = p.width / 4;
  const int x1 = p.width * 3 / 4;
  const int y0 = p.height / 4;
  const int y1 = p.height * 3 / 4;
  EXPECT_TRUE(Near(At(p, x0, y0), q.tl, tolerance)) << "top left " << Show(At(p, x0, y0));
  EXPECT_TRUE(Near(At(p, x1, y0), q.tr, tolerance)) << "top right " << Show(At(p, x1, y0));
  EXPECT_TRUE(Near(At(p, x0, y1), q.bl, tolerance)) << "bottom left " << Show(At(p, x0, y1));
  EXPECT_TRUE(Near(At(p, x1, y1), q.br, tolerance)) << "bottom right " << Show(At(p, x1, y1));
}

// ---- PNG

// A sample of channel c at (x, y) as an 8-bit value; every kind of PNG below stores this at its depth.
unsigned Sample8(int x, int y, int c) { return static_cast<unsigned>((x * 53 + y * 97 + c * 71) % 256); }

// An alpha pattern with fully transparent, half and opaque pixels.
unsigned Alpha8(int x, int y) {
  static constexpr unsigned kAlphas[] = {0, 128, 255, 64};
  return kAlphas[(x + y) % 4];
}

struct PngKind {
  const char* name;
  int colorType;
  int depth;
  bool interlaced;
};

class PngKinds : public ::testing::TestWithParam<PngKind> {};

TEST_P(PngKinds, DecodeToTheStoredColoursOverBlack) {
  const PngKind kind = GetParam();
  PngSpec spec;
  spec.width = 11;  // odd sizes exercise every interlace pass and partial bytes
  spec.height = 7;
  spec.colorType = kind.colorType;
  spec.depth = kind.depth;
  spec.interlaced = kind.interlaced;
  const unsigned maxValue = (1u << kind.depth) - 1;
  const bool grey = (kind.colorType & PNG_COLOR_MASK_COLOR) == 0;
  const bool alpha = (kind.colorType & PNG_COLOR_MASK_ALPHA) != 0;

  // What each pixel should decode to, before the black backdrop.
  auto expected = [&](int x, int y) {
    Rgba c{};
    if (kind.depth < 8) {
      const unsigned v = Sample8(x, y, 0) % (maxValue + 1);
      c.r = c.g = c.b = static_cast<std::uint8_t>(v * 255 / maxValue);
    } else if (grey) {
      c.r = c.g = c.b = static_cast<std::uint8_t>(Sample8(x, y, 0));
    } else {
      c = Rgba{static_cast<std::uint8_t>(Sample8(x, y, 0)), static_cast<std::uint8_t>(Sample8(x, y, 1)),
               static_cast<std::uint8_t>(Sample8(x, y, 2)), 255};
    }
    c.a = static_cast<std::uint8_t>(alpha ? Alpha8(x, y) : 255);
    return c;
  };
  const Bytes png = EncodePng(spec, [&](int x, int y, int c) -> unsigned {
    const int colourChannels = grey ? 1 : 3;
    const unsigned v8 = c < colourChannels ? Sample8(x, y, grey ? 0 : c) : Alpha8(x, y);
    if (kind.depth < 8) return v8 % (maxValue + 1);
    return kind.depth == 16 ? v8 * 257 : v8;  // 16-bit samples that scale back to v8 exactly
  });

  auto decoded = DecodePhoto(png, kCoverW, kCoverH);
  ASSERT_TRUE(decoded.ok()) << decoded.error().Text();
  const Picture& p = decoded.value();
  ASSERT_EQ(p.width, spec.width);
  ASSERT_EQ(p.height, spec.height);
  for (int y = 0; y < spec.height; ++y) {
    for (int x = 0; x < spec.width; ++x) {
      const Rgba e = expected(x, y);
      const Rgba over{static_cast<std::uint8_t>((e.r * e.a + 127) / 255),
                      static_cast<std::uint8_t>((e.g * e.a + 127) / 255),
                      static_cast<std::uint8_t>((e.b * e.a + 127) / 255), 255};
      ASSERT_EQ(At(p, x, y), over) << "pixel " << x << "," << y << " is " << Show(At(p, x, y));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryColourTypeAndDepth, PngKinds,
    ::testing::Values(
        PngKind{"grey1", PNG_COLOR_TYPE_GRAY, 1, false}, PngKind{"grey2", PNG_COLOR_TYPE_GRAY, 2, false},
        PngKind{"grey4", PNG_COLOR_TYPE_GRAY, 4, false}, PngKind{"grey8", PNG_COLOR_TYPE_GRAY, 8, false},
        PngKind{"grey16", PNG_COLOR_TYPE_GRAY, 16, false}, PngKind{"greyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        PngKind{"greyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false}, PngKind{"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
        PngKind{"rgb16", PNG_COLOR_TYPE_RGB, 16, false}, PngKind{"rgba8", PNG_COLOR_TYPE_RGBA, 8, false},
        PngKind{"rgba16", PNG_COLOR_TYPE_RGBA, 16, false}, PngKind{"rgb8Interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        PngKind{"rgba16Interlaced", PNG_COLOR_TYPE_RGBA, 16, true},
        PngKind{"grey2Interlaced", PNG_COLOR_TYPE_GRAY, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

class PalettePngs : public ::testing::TestWithParam<int> {};

TEST_P(PalettePngs, DecodeThroughThePaletteWithItsTransparency) {
  const int depth = GetParam();
  const int entries = 1 << depth;
  PngSpec spec;
  spec.width = 9;
  spec.height = 4;
  spec.colorType = PNG_COLOR_TYPE_PALETTE;
  spec.depth = depth;
  for (int i = 0; i < entries; ++i) {
    spec.palette.push_back(png_color{static_cast<png_byte>(200 - i * 3 % 200), static_cast<png_byte>(i * 7 % 256),
                                     static_cast<png_byte>(90 + i % 100)});
  }
  spec.paletteAlpha = {0, 128};  // entry 0 transparent, entry 1 half; the rest opaque
  const auto index = [&](int x, int y) { return static_cast<unsigned>((x + 3 * y) % entries); };
  const Bytes png = EncodePng(spec, [&](int x, int y, int) { return index(x, y); });

  auto decoded = DecodePhoto(png, kCoverW, kCoverH);
  ASSERT_TRUE(decoded.ok()) << decoded.error().Text();
  const Picture& p = decoded.value();
  ASSERT_EQ(p.width, 9);
  ASSERT_EQ(p.height, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) {
      const unsigned i = index(x, y);
      const png_color c = spec.palette[i];
      const unsigned a = i == 0 ? 0 : i == 1 ? 128 : 255;
      const Rgba want{static_cast<std::uint8_t>((c.red * a + 127) / 255),
                      static_cast<std::uint8_t>((c.green * a + 127) / 255),
                      static_cast<std::uint8_t>((c.blue * a + 127) / 255), 255};
      ASSERT_EQ(At(p, x, y), want) << "pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPaletteDepth, PalettePngs, ::testing::Values(1, 2, 4, 8));

// ---- JPEG

struct JpegKind {
  const char* name;
  int subsampling;
  int flags;
};

class JpegKinds : public ::testing::TestWithParam<JpegKind> {};

TEST_P(JpegKinds, DecodeToTheirColours) {
  const JpegKind kind = GetParam();
  const Quadrants q{kRed, kGreen, kBlue, kWhite};
  const Bytes jpeg = EncodeJpeg(QuadrantPixels(64, 48, q), 64, 48, TJPF_RGB, kind.subsampling, kind.flags);
  auto decoded = DecodePhoto(jpeg, kCoverW, kCoverH);
  ASSERT_TRUE(decoded.ok()) << decoded.error().Text();
  EXPECT_EQ(decoded.value().width, 64);
  EXPECT_EQ(decoded.value().height, 48);
  ExpectQuadrants(decoded.value(), q, 12);
}

INSTANTIATE_TEST_SUITE_P(BaselineAndProgressive, JpegKinds,
                         ::testing::Values(JpegKind{"baseline420", TJSAMP_420, 0},
                                           JpegKind{"baseline444", TJSAMP_444, 0},
                                           JpegKind{"progressive", TJSAMP_420, TJFLAG_PROGRESSIVE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegColourSpaces, GreyscaleDecodesToGreys) {
  Bytes grey(64 * 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) grey[static_cast<std::size_t>(y * 64 + x)] = x < 32 ? 40 : 210;
  }
  auto decoded = DecodePhoto(EncodeJpeg(grey, 64, 32, TJPF_GRAY, TJSAMP_GRAY), kCoverW, kCoverH);
  ASSERT_TRUE(decoded.ok()) << decoded.error().Text();
  EXPECT_TRUE(Near(At(decoded.value(), 10, 16), Rgba{40, 40, 40, 255}, 3));
  EXPECT_TRUE(Near(At(decoded.value(), 50, 16), Rgba{210, 210, 210, 255}, 3));
}

TEST(JpegColourSpaces, CmykInksBecomeTheirColours) {
  // Inks stored inverted (255 = no ink), as Adobe's programs write them: red is full magenta and
  // yellow, grey 100 is black ink alone.
  struct Ink {
    std::uint8_t c, m, y, k;
    Rgba want;
  };
  const Ink inks[4] = {{255, 0, 0, 255, {255, 0, 0, 255}},
                       {0, 255, 255, 255, {0, 255, 255, 255}},
                       {255, 255, 255, 100, {100, 100, 100, 255}},
                       {255, 255, 0, 255, {255, 255, 0, 255}}};
  Bytes cmyk(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Ink& ink = inks[(y < 32 ? 0 : 2) + (x < 32 ? 0 : 1)];
      const std::size_t i = static_cast<std::size_t>((y * 64 + x) * 4);
      cmyk[i] = ink.c;
      cmyk[i + 1] = ink.m;
      cmyk[i + 2] = ink.y;
      cmyk[i + 3] = ink.k;
    }
  }
  auto decoded = DecodePhoto(EncodeJpeg(cmyk, 64, 64, TJPF_CMYK, TJSAMP_444), kCoverW, kCoverH);
  ASSERT_TRUE(decoded.ok()) << decoded.error().Text();
  ExpectQuadrants(decoded.value(), {inks[0].want, inks[1].want, inks[2].want, inks[3].want}, 10);
}

TEST(JpegColourSpaces, LargePicturesDecodeAtTheSmallestScaleThatStillCovers) {
  // 4000 x 3000: half size (2000 x 1500) still covers 1920 x 1080.
  const Quadrants q{kRed, kGreen, kBlue, kWhite};
  const Bytes wide = EncodeJpeg(QuadrantPixels(4000, 3000, q), 4000, 3000, TJPF_RGB, TJSAMP_420);
  auto decoded = DecodePhoto(wide, kCoverW, kCoverH);
  ASSERT_TRUE(decoded.ok()) << decoded.error().Text();
  EXPECT_EQ(decoded.value().width, 2000);
  EXPECT_EQ(decoded.value().height, 1500);
  ExpectQuadrants(decoded.value(), q, 12);

  // The same file taken upright (orientation 6) must be 1920 high once turned: three quarters.
  auto upright = DecodePhoto(WithOrientation(wide, 6, true), kCoverW, kCoverH);
  ASSERT_TRUE(upright.ok()) << upright.error().Text();
  EXPECT_EQ(upright.value().width, 2250);
  EXPECT_EQ(upright.value().height, 3000);
}

// Orientation o: the stored picture's corners, for the upright picture red | green over blue | white.
struct Stored {
  int orientation;
  int width, height;
  Quadrants corners;
};

class Orientations : public ::testing::TestWithParam<Stored> {};

TEST_P(Orientations, ComeOutUpright) {
  const Stored s = GetParam();
  const Bytes jpeg = EncodeJpeg(QuadrantPixels(s.width, s.height, s.corners), s.width, s.height, TJPF_RGB, TJSAMP_444);
  const Bytes tagged = WithOrientation(jpeg, s.orientation, s.orientation % 2 == 0);
  EXPECT_EQ(JpegOrientation(tagged), s.orientation);
  auto decoded = DecodePhoto(tagged, kCoverW, kCoverH);
  ASSERT_TRUE(decoded.ok()) << decoded.error().Text();
  EXPECT_EQ(decoded.value().width, 64);
  EXPECT_EQ(decoded.value().height, 32);
  ExpectQuadrants(decoded.value(), {kRed, kGreen, kBlue, kWhite}, 12);
}

INSTANTIATE_TEST_SUITE_P(
    EveryExifOrientation, Orientations,
    ::testing::Values(Stored{1, 64, 32, {kRed, kGreen, kBlue, kWhite}},    // as stored
                      Stored{2, 64, 32, {kGreen, kRed, kWhite, kBlue}},    // mirrored left-right
                      Stored{3, 64, 32, {kWhite, kBlue, kGreen, kRed}},    // upside down
                      Stored{4, 64, 32, {kBlue, kWhite, kRed, kGreen}},    // mirrored top-bottom
                      Stored{5, 32, 64, {kRed, kBlue, kGreen, kWhite}},    // mirrored across the diagonal
                      Stored{6, 32, 64, {kGreen, kWhite, kRed, kBlue}},    // turned a quarter to the left
                      Stored{7, 32, 64, {kWhite, kGreen, kBlue, kRed}},    // across the other diagonal
                      Stored{8, 32, 64, {kBlue, kRed, kWhite, kGreen}}));  // turned a quarter to the right

TEST(JpegOrientation, DamagedExifBlocksCountAsUpright) {
  const Bytes jpeg = EncodeJpeg(QuadrantPixels(16, 16, {kRed, kRed, kRed, kRed}), 16, 16, TJPF_RGB, TJSAMP_444);
  const Bytes tagged = WithOrientation(jpeg, 6, false);
  // Cut the EXIF block short at every length that loses part of the orientation entry (it ends 42
  // bytes into the segment).
  for (std::size_t cut = 2; cut < 42; ++cut) {
    Bytes broken = tagged;
    broken[4] = 0;
    broken[5] = static_cast<std::uint8_t>(cut);
    EXPECT_EQ(JpegOrientation(std::span(broken).first(2 + 2 + cut)), 1) << "cut at " << cut;
  }
  // An entry count far past the block's end, with no orientation among the real entries.
  Bytes manyEntries = tagged;
  const std::size_t tiff = 2 + 4 + 6;
  manyEntries[tiff + 8] = 0xff;               // entry count (big-endian) 0xff02
  manyEntries[tiff + 8 + 2 + 12 + 1] = 0x13;  // the orientation's tag becomes another one
  EXPECT_EQ(JpegOrientation(manyEntries), 1);
  Bytes badValue = WithOrientation(jpeg, 9, false);
  EXPECT_EQ(JpegOrientation(badValue), 1);
}

// ---- broken inputs

struct Broken {
  const char* name;
  Bytes bytes;
  const char* message;  // the start of the error text
};

Bytes ValidPng() {
  PngSpec spec;
  spec.width = 40;
  spec.height = 30;
  return EncodePng(spec, [](int x, int y, int c) { return Sample8(x, y, c); });
}

Bytes ValidJpeg() {
  return EncodeJpeg(QuadrantPixels(64, 48, {kRed, kGreen, kBlue, kWhite}), 64, 48, TJPF_RGB, TJSAMP_420);
}

Bytes Cut(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

// A JPEG whose frame header claims w x h.
Bytes JpegClaiming(int w, int h) {
  Bytes b = ValidJpeg();
  for (std::size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xff && b[i + 1] == 0xc0) {
      b[i + 5] = static_cast<std::uint8_t>(h >> 8);
      b[i + 6] = static_cast<std::uint8_t>(h);
      b[i + 7] = static_cast<std::uint8_t>(w >> 8);
      b[i + 8] = static_cast<std::uint8_t>(w);
      break;
    }
  }
  return b;
}

std::vector<Broken> BrokenInputs() {
  const Bytes png = ValidPng();
  const Bytes jpeg = ValidJpeg();
  Bytes badCrc = png;
  badCrc[png.size() - 20] ^= 0x55;  // inside the image data
  Bytes noise(300);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
  Bytes pngThenNoise(png.begin(), png.begin() + 33);
  pngThenNoise.insert(pngThenNoise.end(), noise.begin(), noise.end());
  return {
      {"empty", {}, "the file is empty"},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "it is not a PNG or JPEG picture"},
      {"wrongMagic", Cut(Bytes{0x89, 'P', 'N', 'X', '\r', '\n', 0x1a, '\n', 0, 0}, 10),
       "it is not a PNG or JPEG picture"},
      {"pngSignatureOnly", Cut(png, 8), "the picture is damaged ("},
      {"pngCutInHeader", Cut(png, 20), "the picture is damaged ("},
      {"pngCutAfterHeader", Cut(png, 33), "the picture is damaged ("},
      {"pngCutInPixels", Cut(png, png.size() / 2), "the picture is damaged ("},
      {"pngCutBeforeEnd", Cut(png, png.size() - 12), ""},  // every pixel is there: it plays
      {"pngBadChecksum", badCrc, "the picture is damaged ("},
      {"pngNoiseAfterHeader", pngThenNoise, "the picture is damaged ("},
      {"pngBombSides", PngClaiming(100000, 100000), "the picture is too large (100000 x 100000 pixels"},
      {"pngBombOneSide", PngClaiming(20001, 1), "the picture is too large (20001 x 1 pixels"},
      {"pngBombPixels", PngClaiming(15000, 15000), "the picture is too large (15000 x 15000 pixels"},
      {"pngZeroSize", PngClaiming(0, 10), "the picture is damaged ("},
      // Within the limits, but a few bytes cannot hold 100 megapixels: refused before 400 MB are allocated.
      {"pngBombInFewBytes", PngClaiming(10000, 10000),
       "the picture is damaged (the file is too short for 10000 x 10000 pixels)"},
      {"jpegSignatureOnly", Cut(jpeg, 3), "the picture is damaged ("},
      {"jpegCutInHeader", Cut(jpeg, 100), "the picture is damaged ("},
      {"jpegCutInPixels", Cut(jpeg, jpeg.size() - 40), "the picture is cut short (Premature end of JPEG file)"},
      {"jpegBomb", JpegClaiming(60000, 60000), "the picture is too large (60000 x 60000 pixels"},
      {"jpegNoise",
       [&] {
         Bytes b{0xff, 0xd8, 0xff};
         b.insert(b.end(), noise.begin(), noise.end());
         return b;
       }(),
       "the picture is damaged ("},
  };
}

TEST(BrokenPictures, AreRefusedWithAClearMessageOrPlayWhatIsThere) {
  for (const Broken& b : BrokenInputs()) {
    SCOPED_TRACE(b.name);
    auto decoded = DecodePhoto(b.bytes, kCoverW, kCoverH);
    if (std::string(b.message).empty()) {
      EXPECT_TRUE(decoded.ok()) << decoded.error().Text();
      continue;
    }
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().Text().rfind(b.message, 0), 0u) << decoded.error().Text();
  }
}

TEST(BrokenPictures, EveryTruncationOfAPngOrJpegEndsCleanly) {
  // No length of either file may crash, hang or read out of bounds (the sanitizers watch).
  for (const Bytes& whole : {ValidPng(), ValidJpeg()}) {
    for (std::size_t n = 0; n < whole.size(); n += 7) {
      auto decoded = DecodePhoto(std::span(whole).first(n), kCoverW, kCoverH);
      if (decoded.ok()) {
        EXPECT_GT(decoded.value().width, 0);
      }
    }
  }
}

// ---- files

class PhotoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::SaveRoot() / "photos";
    std::filesystem::create_directories(dir_);
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const auto path = dir_ / name;
    test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path.string();
  }
  std::filesystem::path dir_;
};

TEST_F(PhotoFiles, NamesWithSpacesAndNonAsciiLettersRead) {
  const Bytes png = ValidPng();
  const std::string path = Write("my holiday — Café 写真.png", png);
  auto read = ReadPhotoFile(path);
  ASSERT_TRUE(read.ok()) << read.error().Text();
  EXPECT_EQ(read.value(), png);
}

TEST_F(PhotoFiles, WhatIsNoReadablePictureFileIsRefusedWithoutBlocking) {
  const std::string empty = Write("empty.png", {});
  const std::string fifo = (dir_ / "pipe.png").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {empty, "the file is empty"},
      {dir_.string(), "it is a folder, not a picture"},
      {(dir_ / "gone.png").string(), "the file does not exist (any more)"},
      {(dir_ / "empty.png" / "inside.png").string(), "the file does not exist (any more)"},
      {fifo, "it is not an ordinary file"},  // a pipe with no writer: must not wait for one
      {"/dev/zero", "it is not an ordinary file"},
  };
  for (const Case& c : cases) {
    auto read = ReadPhotoFile(c.path);
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_EQ(read.error().Text(), c.message) << c.path;
  }
}

TEST_F(PhotoFiles, AnUnreadableFileSaysSo) {
  const std::string path = Write("secret.png", ValidPng());
  std::filesystem::permissions(path, std::filesystem::perms::owner_write);
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  const std::string message = test::AsUnprivileged([&] {
    auto read = ReadPhotoFile(path);
    return read.ok() ? std::string("read it") : read.error().Text();
  });
  EXPECT_EQ(message, "the file may not be read (permission denied)");
}

// ---- cover scaling

Picture Make(int w, int h, const std::vector<std::uint8_t>& greys) {
  Picture p;
  p.width = w;
  p.height = h;
  for (std::uint8_t g : greys) p.rgba.insert(p.rgba.end(), {g, g, g, 255});
  return p;
}

TEST(CoverScale, AveragesTheAreaEachPixelCoversNotTheNearestPixel) {
  // Stripes one pixel wide, halved: every output pixel is the mean of a dark and a light stripe.
  const Picture stripes = Make(8, 2, {0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0, 200});
  const Picture half = CoverScale(stripes, 4, 1);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(At(half, x, 0), (Rgba{100, 100, 100, 255})) << x;
}

TEST(CoverScale, CentresAndCropsTheOverhang) {
  // 6 x 2 onto 2 x 2: the scale is 1 (the height decides) and the middle two columns remain.
  const Picture wide = Make(6, 2, {10, 20, 30, 40, 50, 60, 11, 21, 31, 41, 51, 61});
  const Picture out = CoverScale(wide, 2, 2);
  EXPECT_EQ(At(out, 0, 0).r, 30);
  EXPECT_EQ(At(out, 1, 0).r, 40);
  EXPECT_EQ(At(out, 0, 1).r, 31);
  EXPECT_EQ(At(out, 1, 1).r, 41);
}

TEST(CoverScale, EnlargesSmoothly) {
  const Picture two = Make(2, 1, {0, 240});
  const Picture out = CoverScale(two, 8, 4);
  ASSERT_EQ(out.width, 8);
  ASSERT_EQ(out.height, 4);
  EXPECT_EQ(At(out, 0, 0).r, 0);
  EXPECT_EQ(At(out, 7, 0).r, 240);
  for (int x = 1; x < 8; ++x) EXPECT_GE(At(out, x, 2).r, At(out, x - 1, 2).r);
  EXPECT_GT(At(out, 3, 0).r, 0);  // a blend, not two blocks
  EXPECT_LT(At(out, 3, 0).r, 240);
}

}  // namespace
}  // namespace tessarine::platform
