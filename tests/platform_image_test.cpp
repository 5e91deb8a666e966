// Drawable images on the real renderer (dummy video driver) and picture decoding.
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/picture.h"
#include "support/test_support.h"

namespace tessarine::platform {
namespace {

using test::PixelAt;
using test::Rgba;

// Checks, through pixel readback, that images fill, share, clip, transform and blend as expected,
// and that PNG and JPEG bytes decode to RGBA pictures or to a named error. Most image tests build
// a picture from a colour function, load it into an image, draw it onto a blank one and compare
// single pixels with a value worked out by hand. The decoding tests run the other way: a picture
// is encoded in memory with libpng or TurboJPEG and the decoder must give it back, exactly for PNG
// and within a tolerance for JPEG. Images are built inside each test, but the screen belongs to
// the shared test graphics, so its contents outlive a test.
constexpr Rgba kClear{0, 0, 0, 0};

// A w x h picture whose pixel (x, y) has colour f(x, y).
template <class F>
Picture MakePicture(int w, int h, F f) {
  Picture p;
  p.width = w;
  p.height = h;
  // The factors are widened before multiplying, so the byte count is not computed in int. Four
  // bytes per pixel, rows packed without padding.
  p.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgba c = f(x, y);
      // Row-major offset of the pixel's red byte: in a picture 3 wide, pixel (2, 1) starts at (1 *
      // 3 + 2) * 4 = 20.
      const std::size_t i =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      p.rgba[i] = c.r;
      p.rgba[i + 1] = c.g;
      p.rgba[i + 2] = c.b;
      p.rgba[i + 3] = c.a;
    }
  }
  return p;
}

// Every pixel of `p` distinct and opaque: red carries x, green carries y.
Picture Numbered(int w, int h) {
  // Colours stay distinct only while 10 + 20 * n fits a byte, so up to 13 columns or rows: n = 12
  // gives 250, but n = 13 gives 270, which wraps to 14.
  return MakePicture(w, h, [](int x, int y) {
    return Rgba{static_cast<std::uint8_t>(10 + x * 20), static_cast<std::uint8_t>(10 + y * 20), 77, 255};
  });
}

Rgba Source(const Picture& p, int x, int y) { return PixelAt(p.rgba, p.width, x, y); }

// Returns the picture as a complete PNG file, alpha kept. Failures are reported with EXPECT
// because gtest's ASSERT macros return without a value and cannot be used in a function that
// returns one.
std::vector<std::uint8_t> EncodePng(const Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.width);
  image.height = static_cast<png_uint_32>(p.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed. The row stride of 0 means tightly
  // packed rows, which is how MakePicture lays them out.
  EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, p.rgba.data(), 0, nullptr), 0);
  std::vector<std::uint8_t> out(size);
  EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, p.rgba.data(), 0, nullptr), 0);
  // The second call sets size to the bytes really written, so the buffer is cut to that and
  // carries no trailing filler.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> EncodeJpeg(const Picture& p, int quality) {
  tjhandle tj = tjInitCompress();
  // A null buffer with size 0 makes TurboJPEG allocate the output itself. It must be released with
  // tjFree, and only after the bytes have been copied into the vector.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // 4:4:4 sampling keeps colour at full resolution, so a colour edge is not smeared by chroma
  // subsampling. JPEG has no alpha, so that channel of the picture is dropped here.
  EXPECT_EQ(
      tjCompress2(tj, p.rgba.data(), p.width, p.width * 4, p.height, TJPF_RGBA, &jpeg, &size, TJSAMP_444, quality, 0),
      0);
  std::vector<std::uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

// The tolerance is inclusive and applies to each channel on its own, alpha too: with tolerance 2,
// 148 matches 150 and 147 does not.
bool Near(const Rgba& a, const Rgba& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

std::string Str(const Rgba& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) +
         ")";
}

TEST(Image, FromPictureHoldsTheExactPixelsAlphaIncluded) {
  const Picture p = MakePicture(3, 2, [](int x, int y) {
    return Rgba{static_cast<std::uint8_t>(x * 100), static_cast<std::uint8_t>(y * 200), 33,
                static_cast<std::uint8_t>(x * 60 + y * 70)};  // alphas 0 .. 190, including fully transparent
  });
  Image image = Image::FromPicture(p);
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Height(), 2);
  // Comparing raw bytes also covers colour hidden under zero alpha: pixel (0, 0) is (0, 0, 33, 0),
  // and premultiplying by alpha anywhere on the way would lose the 33.
  EXPECT_EQ(image.ReadPixels(), p.rgba);
}

TEST(Image, BlankIsTransparentAndEmptyImagesDrawNothing) {
  Image blank = Image::Blank(5, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(blank.ReadPixels(), 5, x, y), kClear);
  }
  Image empty;
  EXPECT_TRUE(empty.IsEmpty());
  // An empty image is tried as source, as target and as the object of a fill. None of these may
  // fail, and the blank image must come out unchanged.
  blank.DrawImage(empty);
  empty.DrawImage(blank);
  empty.Fill(Color{1, 2, 3, 4});
  EXPECT_EQ(PixelAt(blank.ReadPixels(), 5, 0, 0), kClear);
}

TEST(Image, SubImageSharesThePixelsOfItsParent) {
  Image parent = Image::Blank(8, 6);
  parent.Fill(Color{200, 0, 0, 255});
  // The rectangle holds two corners, the second exclusive, not a size: {2, 1, 5, 4} is 5 - 2 = 3
  // wide and 4 - 1 = 3 high.
  Image sub = parent.SubImage(Rect{2, 1, 5, 4});
  ASSERT_EQ(sub.Width(), 3);
  ASSERT_EQ(sub.Height(), 3);
  sub.Clear();
  // A sub-image of the sub-image, in the sub-image's own coordinates.
  Image inner = sub.SubImage(Rect{1, 1, 2, 2});
  inner.Fill(Color{0, 0, 255, 255});

  const auto pixels = parent.ReadPixels();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      Rgba want{200, 0, 0, 255};
      // The order of these two lines matters, since the blue pixel lies inside the cleared area
      // and must override it. Its place adds up both offsets: (1, 1) in the sub-image, which
      // starts at (2, 1), is (3, 2) in the parent.
      if (x >= 2 && x < 5 && y >= 1 && y < 4) want = kClear;
      if (x == 3 && y == 2) want = Rgba{0, 0, 255, 255};
      EXPECT_EQ(PixelAt(pixels, 8, x, y), want) << "(" << x << "," << y << ")";
    }
  }
  // The sub-image reads its own part only.
  const auto subPixels = sub.ReadPixels();
  ASSERT_EQ(subPixels.size(), 3U * 3U * 4U);
  EXPECT_EQ(PixelAt(subPixels, 3, 1, 1), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(PixelAt(subPixels, 3, 0, 0), kClear);
}

TEST(Image, SubImageIsClippedToItsParent) {
  Image parent = Image::Blank(8, 6);
  // Only the overlap with the 8 x 6 parent remains: {6, 4, 20, 20} becomes {6, 4, 8, 6}, so 2 x 2.
  EXPECT_EQ(parent.SubImage(Rect{6, 4, 20, 20}).Width(), 2);
  EXPECT_EQ(parent.SubImage(Rect{6, 4, 20, 20}).Height(), 2);
  // The negative corner moves to 0, so the width is 2 rather than 2 - (-3) = 5. A rectangle wholly
  // outside gives width 0, not a negative one.
  EXPECT_EQ(parent.SubImage(Rect{-3, -3, 2, 1}).Width(), 2);
  EXPECT_EQ(parent.SubImage(Rect{10, 10, 12, 12}).Width(), 0);
}

TEST(Image, FillAndClearReplacePixelsWithoutBlending) {
  Image image = Image::Blank(4, 4);
  image.Fill(Color{0, 0, 255, 255});
  // The ground is opaque blue so that blending would show: a colour of alpha 40 mixed over it
  // would stay mostly blue, while a replacing fill leaves exactly the given four bytes.
  image.Fill(Color{10, 20, 30, 40});
  EXPECT_EQ(PixelAt(image.ReadPixels(), 4, 2, 2), (Rgba{10, 20, 30, 40}));
  image.SubImage(Rect{0, 0, 2, 4}).Clear();
  const auto pixels = image.ReadPixels();
  // Columns 1 and 2 are the two sides of the cleared part's exclusive right edge.
  EXPECT_EQ(PixelAt(pixels, 4, 1, 3), kClear);
  EXPECT_EQ(PixelAt(pixels, 4, 2, 3), (Rgba{10, 20, 30, 40}));
}

TEST(Image, CopyBlendCopiesSemiTransparentPixelsExactly) {
  // Blending a straight-alpha picture onto transparent ground would darken these; a copy must not.
  const Picture p = MakePicture(4, 3, [](int x, int y) {
    return Rgba{250, static_cast<std::uint8_t>(40 * x), 128, static_cast<std::uint8_t>(x * 80 + y * 5)};
  });
  Image src = Image::FromPicture(p);
  Image dst = Image::Blank(4, 3);
  dst.Fill(Color{9, 9, 9, 255});
  DrawOptions op;
  op.blend = Blend::Copy;
  dst.DrawImage(src, op);
  EXPECT_EQ(dst.ReadPixels(), p.rgba);
}

TEST(Image, SourceOverBlendsByTheSourceAlpha) {
  struct Case {
    Rgba ground, paint, want;
  };
  // First case worked out: 128 / 255 is about 0.502, so red is 200 * 0.502 + 100 * 0.498 = 150,
  // and green and blue are 100 * 0.498 = 50. The other cases cover the ends, alpha 255 and 0, and
  // a transparent ground that takes over the paint's alpha.
  const Case cases[] = {
      {{100, 100, 100, 255}, {200, 0, 0, 128}, {150, 50, 50, 255}},
      {{100, 100, 100, 255}, {200, 0, 0, 255}, {200, 0, 0, 255}},
      {{100, 100, 100, 255}, {200, 0, 0, 0}, {100, 100, 100, 255}},
      {{0, 0, 0, 0}, {255, 255, 255, 255}, {255, 255, 255, 255}},
      {{0, 0, 0, 0}, {0, 0, 0, 128}, {0, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    Image dst = Image::Blank(2, 2);
    dst.Fill(Color{c.ground.r, c.ground.g, c.ground.b, c.ground.a});
    Image src = Image::FromPicture(MakePicture(1, 1, [&](int, int) { return c.paint; }));
    DrawOptions op;
    op.geoM.Translate(1, 0);
    dst.DrawImage(src, op);
    const auto pixels = dst.ReadPixels();
    // Blended values may differ by 2 for rounding, but the neighbour that was not drawn on must
    // keep the ground exactly.
    EXPECT_TRUE(Near(PixelAt(pixels, 2, 1, 0), c.want, 2))
        << Str(c.paint) << " over " << Str(c.ground) << " gave " << Str(PixelAt(pixels, 2, 1, 0));
    EXPECT_EQ(PixelAt(pixels, 2, 0, 0), c.ground) << "outside the drawn pixel";
  }
}

TEST(Image, AnOpaquePictureThatGainsTransparencyBlendsAgain) {
  // Opaque pictures are drawn by copying; once any of their pixels becomes see-through, blending must
  // come back, whichever operation made the hole.
  struct Case {
    const char* name;
    std::function<void(Image&)> makeHole;  // makes pixel (1, 0) of the 3 x 1 picture transparent
  };
  const Case cases[] = {
      {"Clear of a sub-image",
       [](Image& im) {
         im.SubImage(Rect{1, 0, 2, 1}).Clear();
       }},
      {"Fill with a translucent colour",
       [](Image& im) {
         im.SubImage(Rect{1, 0, 2, 1}).Fill(Color{0, 0, 0, 0});
       }},
      {"WritePixels of a part",
       [](Image& im) {
         im.SubImage(Rect{1, 0, 2, 1}).WritePixels({0, 0, 0, 0});
       }},
      {"a copy onto it",
       [](Image& im) {
         Image hole = Image::Blank(1, 1);
         DrawOptions op;
         // The hole must be copied in: its pixel is fully transparent, so blending it over the
         // picture would change nothing and leave the picture opaque.
         op.blend = Blend::Copy;
         op.geoM.Translate(1, 0);
         im.DrawImage(hole, op);
       }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh, fully opaque picture, so a hole made by one operation cannot
    // help the next case pass.
    Image picture = Image::FromPicture(MakePicture(3, 1, [](int, int) { return Rgba{0, 0, 200, 255}; }));
    c.makeHole(picture);
    Image dst = Image::Blank(3, 1);
    dst.Fill(Color{200, 0, 0, 255});
    dst.DrawImage(picture);
    const auto pixels = dst.ReadPixels();
    EXPECT_EQ(PixelAt(pixels, 3, 0, 0), (Rgba{0, 0, 200, 255})) << c.name;
    EXPECT_EQ(PixelAt(pixels, 3, 1, 0), (Rgba{200, 0, 0, 255})) << c.name << ": the ground shows through the hole";
  }
}

TEST(Image, TranslateAndScaleWithNearestSampling) {
  const Picture p = Numbered(2, 2);
  Image src = Image::FromPicture(p);
  Image dst = Image::Blank(20, 30);
  DrawOptions op;
  // Transforms apply in the order they are called: source corner (1, 1) scales to (3, 3) and then
  // moves to (13, 23). With the calls swapped the offset would be scaled too, to (30, 60), outside
  // the 20 x 30 target.
  op.geoM.Scale(3, 3);
  op.geoM.Translate(10, 20);
  dst.DrawImage(src, op);
  const auto pixels = dst.ReadPixels();
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 10 && x < 16 && y >= 20 && y < 26;
      // Integer division undoes the scaling, as each source pixel covers a 3 x 3 block: x = 15
      // gives (15 - 10) / 3 = 1.
      const Rgba want = inside ? Source(p, (x - 10) / 3, (y - 20) / 3) : kClear;
      ASSERT_EQ(PixelAt(pixels, 20, x, y), want) << "(" << x << "," << y << ")";
    }
  }
}

TEST(Image, QuarterTurnAboutTheCentreLandsWhereExpected) {
  // The rotation a sprite uses: about its centre, then moved to (x0, y0).
  const int w = 4;
  const int h = 2;
  const Picture p = Numbered(w, h);
  Image src = Image::FromPicture(p);
  Image dst = Image::Blank(12, 12);
  const int x0 = 5;
  const int y0 = 5;
  DrawOptions op;
  // The centre goes to the origin, the turn happens there, and the centre goes back. The middle of
  // source pixel (0, 0) runs (0.5, 0.5), (-1.5, -0.5), turned (0.5, -1.5), back (2.5, -0.5), and
  // with (x0, y0) added (7.5, 4.5), so it fills target pixel (7, 4).
  op.geoM.Translate(-w / 2.0, -h / 2.0);
  op.geoM.Rotate(std::numbers::pi / 2);
  op.geoM.Translate(w / 2.0, h / 2.0);
  op.geoM.Translate(x0, y0);
  dst.DrawImage(src, op);

  // Clockwise on screen: source (u, v) lands on (x0 + 2 - v, y0 + u - 1).
  const auto pixels = dst.ReadPixels();
  int covered = 0;
  for (int v = 0; v < h; ++v) {
    for (int u = 0; u < w; ++u) {
      EXPECT_EQ(PixelAt(pixels, 12, x0 + 2 - v, y0 + u - 1), Source(p, u, v)) << "source (" << u << "," << v << ")";
    }
  }
  // The source is opaque, so counting pixels with any alpha finds stray ones that the position
  // checks above would miss.
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) covered += PixelAt(pixels, 12, x, y).a != 0 ? 1 : 0;
  }
  EXPECT_EQ(covered, w * h) << "nothing drawn outside the turned rectangle";
}

TEST(Image, MirroringScalesKeepTheSourceOrigin) {
  const Picture p = Numbered(3, 2);
  Image src = Image::FromPicture(p);
  struct Case {
    const char* name;
    double sx, sy;
  };
  for (const Case& c : {Case{"horizontal", -1, 1}, Case{"vertical", 1, -1}, Case{"both", -1, -1}}) {
    Image dst = Image::Blank(10, 10);
    DrawOptions op;
    // A negative scale flips about the source's origin, so the picture extends to the left of or
    // above the point (5, 5). Mirrored horizontally, source columns 0, 1, 2 land on target columns
    // 4, 3, 2.
    op.geoM.Scale(c.sx, c.sy);
    op.geoM.Translate(5, 5);
    dst.DrawImage(src, op);
    const auto pixels = dst.ReadPixels();
    for (int v = 0; v < 2; ++v) {
      for (int u = 0; u < 3; ++u) {
        // Pixel (u, v) spans [u, u+1) and maps to the cell whose near corner is (5 + sx*u, 5 + sy*v).
        const int x = c.sx > 0 ? 5 + u : 4 - u;
        const int y = c.sy > 0 ? 5 + v : 4 - v;
        EXPECT_EQ(PixelAt(pixels, 10, x, y), Source(p, u, v)) << c.name << " source (" << u << "," << v << ")";
      }
    }
  }
}

TEST(Image, DrawingIntoASubImageIsOffsetAndClippedToIt) {
  Image parent = Image::Blank(10, 10);
  Image window = parent.SubImage(Rect{4, 4, 7, 7});
  Image src = Image::Blank(5, 5);
  src.Fill(Color{0, 255, 0, 255});
  DrawOptions op;
  op.geoM.Translate(1, 1);
  window.DrawImage(src, op);
  const auto pixels = parent.ReadPixels();
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // The window starts at (4, 4) and the drawing is moved by (1, 1), so it begins at parent
      // pixel 5. Five source pixels would reach 9, but the window's exclusive edge at 7 cuts them
      // off after 6.
      const bool inside = x >= 5 && x < 7 && y >= 5 && y < 7;
      EXPECT_EQ(PixelAt(pixels, 10, x, y), inside ? (Rgba{0, 255, 0, 255}) : kClear) << "(" << x << "," << y << ")";
    }
  }
}

TEST(Image, LinearFilterBlendsNeighboursNearestDoesNot) {
  const Picture p = MakePicture(2, 1, [](int x, int) {
    return x == 0 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
  });
  Image src = Image::FromPicture(p);
  for (Filter filter : {Filter::Nearest, Filter::Linear}) {
    Image dst = Image::Blank(16, 8);
    DrawOptions op;
    op.geoM.Scale(8, 8);
    op.filter = filter;
    dst.DrawImage(src, op);
    const auto pixels = dst.ReadPixels();
    int between = 0;
    for (int x = 0; x < 16; ++x) {
      const int r = PixelAt(pixels, 16, x, 4).r;
      // Counts greys clearly between the black and white source pixels. Nearest sampling must give
      // none. With linear filtering the source pixel centres fall at x = 4 and x = 12, and the
      // values between them form a ramp.
      between += (r > 20 && r < 235) ? 1 : 0;
    }
    if (filter == Filter::Nearest) {
      EXPECT_EQ(between, 0);
    } else {
      EXPECT_GT(between, 2);
    }
  }
}

TEST(Image, WritePixelsReplacesOnlyThatImagesPart) {
  Image parent = Image::Blank(4, 4);
  parent.Fill(Color{1, 1, 1, 255});
  Image sub = parent.SubImage(Rect{1, 1, 3, 2});
  // The low alpha of 4 shows that the bytes are stored as given, without blending over the opaque
  // parent.
  const Picture p = MakePicture(2, 1, [](int x, int) { return Rgba{static_cast<std::uint8_t>(100 + x), 2, 3, 4}; });
  sub.WritePixels(p.rgba);
  const auto pixels = parent.ReadPixels();
  EXPECT_EQ(PixelAt(pixels, 4, 1, 1), (Rgba{100, 2, 3, 4}));
  EXPECT_EQ(PixelAt(pixels, 4, 2, 1), (Rgba{101, 2, 3, 4}));
  EXPECT_EQ(PixelAt(pixels, 4, 3, 1), (Rgba{1, 1, 1, 255}));
  EXPECT_EQ(PixelAt(pixels, 4, 1, 2), (Rgba{1, 1, 1, 255}));
}

TEST(Image, DrawingAPartOfAnImageOntoItself) {
  Image image = Image::FromPicture(Numbered(4, 1));
  DrawOptions op;
  op.blend = Blend::Copy;
  op.geoM.Translate(2, 0);
  // Source and target are the same pixels, but the areas do not overlap: columns 0 and 1 are
  // copied to 2 and 3. Those held reds of 50 and 70 before, against 10 and 30 in the source, so
  // the checks cannot pass without the draw.
  image.DrawImage(image.SubImage(Rect{0, 0, 2, 1}), op);
  const auto pixels = image.ReadPixels();
  EXPECT_EQ(PixelAt(pixels, 4, 2, 0), PixelAt(pixels, 4, 0, 0));
  EXPECT_EQ(PixelAt(pixels, 4, 3, 0), PixelAt(pixels, 4, 1, 0));
}

TEST(Image, TheScreenIsTheLogicalSize) {
  Image& screen = test::TestGraphics().Screen();
  EXPECT_EQ(screen.Width(), kScreenWidth);
  EXPECT_EQ(screen.Height(), kScreenHeight);
  // The screen is filled first so that the transparent result must come from BeginFrame and not
  // from a screen that was clear already.
  screen.Fill(Color{5, 6, 7, 255});
  test::TestGraphics().BeginFrame();
  EXPECT_EQ(PixelAt(screen.ReadPixels(), kScreenWidth, 1919, 1079), kClear) << "each frame starts transparent";
}

TEST(DecodePicture, PngKeepsItsExactPixelsAndAlpha) {
  const Picture p = MakePicture(5, 3, [](int x, int y) {
    return Rgba{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 7,
                static_cast<std::uint8_t>(x == 0 ? 0 : 60 * x - 5)};
  });
  auto decoded = DecodePicture(EncodePng(p));
  ASSERT_TRUE(decoded.ok()) << decoded.error().Text();
  EXPECT_EQ(decoded.value().width, 5);
  EXPECT_EQ(decoded.value().height, 3);
  EXPECT_EQ(decoded.value().rgba, p.rgba);
  EXPECT_EQ(decoded.value().AlphaAt(0, 2), 0);
}

TEST(DecodePicture, PalettePngWithATransparentEntryDecodesToRgba) {
  // The small game pieces are palette PNGs (4 and 8 bits per pixel) with transparent entries.
  for (int entries : {3, 12, 200}) {
    std::vector<std::uint8_t> colormap;
    for (int i = 0; i < entries; ++i) {
      const std::uint8_t alpha = i == 0 ? 0 : 255;
      colormap.insert(colormap.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i), 9, alpha});
    }
    const int w = 5;
    const int h = 4;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(w * h));
    // Only 20 pixels exist, so the indices wrap for palettes of 3 and 12 entries, while the
    // palette of 200 has just its first 20 entries used.
    for (int i = 0; i < w * h; ++i) indices[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % entries);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    // With the colormap flag the pixel buffer holds one-byte indices, and RGBA describes the
    // palette entries instead.
    image.format = PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(entries);
    png_alloc_size_t size = 0;
    ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), 0, colormap.data()), 0);
    std::vector<std::uint8_t> png(size);
    ASSERT_NE(png_image_write_to_memory(&image, png.data(), &size, 0, indices.data(), 0, colormap.data()), 0);
    png.resize(size);

    auto decoded = DecodePicture(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error().Text();
    for (int i = 0; i < w * h; ++i) {
      const std::size_t entry = static_cast<std::size_t>(i % entries) * 4;
      const Rgba want{colormap[entry], colormap[entry + 1], colormap[entry + 2], colormap[entry + 3]};
      const Rgba got = PixelAt(decoded.value().rgba, w, i % w, i / w);
      // Where the entry is transparent only the alpha is compared, which leaves the decoder free
      // in the colour beneath it.
      if (want.a == 0) {
        EXPECT_EQ(got.a, 0) << entries << " entries, pixel " << i;
      } else {
        EXPECT_EQ(got, want) << entries << " entries, pixel " << i;
      }
    }
  }
}

TEST(DecodePicture, JpegIsOpaqueWithCloseColours) {
  const Picture p = MakePicture(16, 8, [](int x, int) {
    return x < 8 ? Rgba{200, 40, 40, 255} : Rgba{30, 60, 220, 255};
  });
  auto decoded = DecodePicture(EncodeJpeg(p, 95));
  ASSERT_TRUE(decoded.ok()) << decoded.error().Text();
  ASSERT_EQ(decoded.value().width, 16);
  ASSERT_EQ(decoded.value().height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const Rgba got = PixelAt(decoded.value().rgba, 16, x, y);
      // JPEG stores no alpha, so the decoder has to supply 255 itself.
      EXPECT_EQ(got.a, 255);
      // The two columns that meet at the colour edge are left out of the colour check, because
      // lossy coding is least exact there. Their alpha is still checked.
      if (x != 7 && x != 8) {
        EXPECT_TRUE(Near(got, Source(p, x, y), 12)) << Str(got) << " at " << x;
      }
    }
  }
}

TEST(DecodePicture, TheFormatComesFromTheContent) {
  // A PNG is a PNG and a JPEG a JPEG whatever they are called; only the bytes are looked at.
  const Picture p = Numbered(2, 2);
  EXPECT_TRUE(DecodePicture(EncodePng(p)).ok());
  EXPECT_TRUE(DecodePicture(EncodeJpeg(p, 90)).ok());

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // An incomplete signature counts as unknown: four of PNG's eight bytes, or one of the two that
  // start a JPEG. Once the signature is complete, errors come from the decoder instead, as the
  // next test checks.
  const Case unknown[] = {
      {"empty", {}},
      {"MP3 with an ID3 tag", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
      {"half a PNG signature", {0x89, 'P', 'N', 'G'}},
      {"one JPEG byte", {0xff}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
  };
  for (const Case& c : unknown) {
    auto decoded = DecodePicture(c.bytes);
    ASSERT_FALSE(decoded.ok()) << c.name;
    EXPECT_EQ(decoded.error().Text(), "image: unknown format") << c.name;
  }
}

TEST(DecodePicture, DamagedDataFailsWithTheDecodersText) {
  const Picture p = Numbered(8, 8);
  std::vector<std::uint8_t> png = EncodePng(p);
  std::vector<std::uint8_t> jpeg = EncodeJpeg(p, 90);

  // A PNG starts with 8 signature bytes, then IHDR's length (4), type (4) and data (13), so its
  // CRC takes bytes 29 to 32. Cutting at 30 leaves one CRC byte, and index 29 is the first one to
  // corrupt.
  std::vector<std::uint8_t> truncatedPng(png.begin(), png.begin() + 30);
  std::vector<std::uint8_t> badCrcPng = png;
  badCrcPng[29] ^= 0xFF;  // inside IHDR's CRC
  std::vector<std::uint8_t> pngSignatureOnly(png.begin(), png.begin() + 8);
  std::vector<std::uint8_t> garbageJpeg{0xff, 0xd8, 0x00, 0x01, 0x02, 0x03, 0x04};
  std::vector<std::uint8_t> headerlessJpeg(jpeg.begin(), jpeg.begin() + 4);

  struct Case {
    const char* name;
    // Refers to the buffers above instead of copying them, so they must stay alive and unchanged
    // until the loop has finished.
    const std::vector<std::uint8_t>& bytes;
    const char* prefix;
  };
  const Case cases[] = {
      {"truncated PNG", truncatedPng, "png: "},
      {"PNG with a bad header CRC", badCrcPng, "png: "},
      {"PNG signature alone", pngSignatureOnly, "png: "},
      {"JPEG start marker then garbage", garbageJpeg, "jpeg: "},
      {"JPEG cut inside its header", headerlessJpeg, "jpeg: "},
  };
  for (const Case& c : cases) {
    auto decoded = DecodePicture(c.bytes);
    ASSERT_FALSE(decoded.ok()) << c.name;
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with the prefix. The size check then requires some message after it.
    EXPECT_EQ(decoded.error().Text().rfind(c.prefix, 0), 0U) << c.name << ": " << decoded.error().Text();
    EXPECT_GT(decoded.error().Text().size(), std::string(c.prefix).size()) << c.name;
  }
}

}  // namespace
}  // namespace tessarine::platform
