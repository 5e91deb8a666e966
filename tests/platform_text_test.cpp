// The debug text printer: cell placement, pen movement, shadow, blank cells and clipping.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/image.h"
#include "platform/text.h"
#include "support/test_support.h"

namespace tessarine::platform {
namespace {

using test::PixelAt;
using test::Rgba;

// Draws short strings onto blank images, sorts the resulting pixels into sets of coordinates and
// checks those sets against the cell geometry. Print does the drawing and sorting, and Shifted
// moves a set so that one rendering can serve as the expected result for another, which spares the
// tests any stored glyph pictures. The blending test reads its pixels directly instead, because
// Print starts from a transparent image.
constexpr Rgba kWhite{255, 255, 255, 255};

// Half of 255 is 127.5, so the alpha may come out as 127 or 128; the band from 120 to 136 takes
// either, with some slack for the blender.
bool IsShadow(const Rgba& c) { return c.r == 0 && c.g == 0 && c.b == 0 && c.a >= 120 && c.a <= 136; }

// What a print left on a transparent image: white stroke pixels and shadow pixels.
struct Printed {
  std::set<std::pair<int, int>> white;
  std::set<std::pair<int, int>> shadow;
  // Visible pixels that are neither pure white nor shadow, such as a grey stroke edge would be.
  std::set<std::pair<int, int>> other;
};

Printed Print(const std::string& text, int x, int y, int w = 120, int h = 80) {
  Image image = Image::Blank(w, h);
  DebugPrintAt(image, text, x, y);
  const auto pixels = image.ReadPixels();
  Printed out;
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      const Rgba c = PixelAt(pixels, w, px, py);
      if (c == kWhite) {
        out.white.insert({px, py});
      } else if (IsShadow(c)) {
        out.shadow.insert({px, py});
      } else if (c.a != 0) {
        out.other.insert({px, py});
      }
    }
  }
  return out;
}

// Does no clipping, so the result may hold negative coordinates or ones beyond the image; compare
// it with a cut print only after filtering.
std::set<std::pair<int, int>> Shifted(const std::set<std::pair<int, int>>& s, int dx, int dy) {
  std::set<std::pair<int, int>> out;
  for (auto [x, y] : s) out.insert({x + dx, y + dy});
  return out;
}

TEST(DebugPrintAt, AGlyphLiesInItsCellWithAShadowBelowRight) {
  for (const char* glyph : {"A", "g", "W", "_", "|", "\xC3\xA9" /* U+00E9 */}) {
    const Printed p = Print(glyph, 10, 20);
    ASSERT_FALSE(p.white.empty()) << glyph;
    EXPECT_TRUE(p.other.empty()) << glyph << ": only white strokes and half-transparent black shadow";
    for (auto [x, y] : p.white) {
      // The cell: left edge 1 px right of the pen, top at the pen, 6 x 16.
      EXPECT_GE(x, 11) << glyph;
      EXPECT_LT(x, 17) << glyph;
      EXPECT_GE(y, 20) << glyph;
      EXPECT_LT(y, 36) << glyph;
      // For a stroke pixel at (11, 20) this looks at (12, 21). White counts as well, because a
      // neighbouring stroke may hide the shadow there.
      const bool covered = p.white.count({x + 1, y + 1}) + p.shadow.count({x + 1, y + 1}) > 0;
      EXPECT_TRUE(covered) << glyph << ": no shadow below right of (" << x << "," << y << ")";
    }
    // The reverse direction: with the check above, the shadow must be exactly the strokes moved by
    // (1, 1), less the pixels that are white themselves.
    for (auto [x, y] : p.shadow) {
      EXPECT_EQ(p.white.count({x - 1, y - 1}), 1U) << glyph << ": stray shadow at (" << x << "," << y << ")";
    }
  }
}

TEST(DebugPrintAt, ThePenMovesSixRightPerCharacterAndSixteenDownPerLineFeed) {
  const Printed one = Print("A", 30, 4);
  struct Case {
    const char* name;
    std::string text;
    int dx, dy;  // where the last "A" lands relative to the first one alone
  };
  // Every text must end in a one-byte "A", since the loop cuts off the last byte to get the rest.
  // The literals are split before that "A" because it is a hex digit and would otherwise be read
  // as part of the escape.
  const Case cases[] = {
      {"next column", "AA", 6, 0},
      {"after a blank", " A", 6, 0},
      {"a code point above 255 leaves a blank cell",
       "\xE6\x97\xA5"
       "A",
       6, 0},
      {"a 4-byte code point is one cell",
       "\xF0\x9F\x98\x80"
       "A",
       6, 0},
      {"a broken byte is one blank cell",
       "\xFF"
       "A",
       6, 0},
      {"line feed returns to the start column", "AB\nA", 0, 16},
      {"line feed then column 2", "\n\n  A", 12, 32},
  };
  for (const Case& c : cases) {
    Printed all = Print(c.text, 30, 4);
    const auto want = Shifted(one.white, c.dx, c.dy);
    for (auto px : want) EXPECT_EQ(all.white.count(px), 1U) << c.name;
    // Nothing else but the other characters: remove the expected glyph and compare with the text without it.
    Printed rest = Print(c.text.substr(0, c.text.size() - 1), 30, 4);
    // Only white is compared, since a shadow can reach one pixel into the next cell and be covered
    // by the strokes there.
    for (auto px : want) all.white.erase(px);
    EXPECT_EQ(all.white, rest.white) << c.name;
  }
}

TEST(DebugPrintAt, BlankAndUnknownCharactersDrawNothing) {
  for (const char* text : {"", " ", "\n", "\xE3\x81\x82\xE3\x81\x84", "\t\r"}) {
    const Printed p = Print(text, 0, 0);
    EXPECT_TRUE(p.white.empty() && p.shadow.empty() && p.other.empty())
        << "text of " << std::string(text).size() << " bytes";
  }
}

TEST(DebugPrintAt, TextIsCutAtTheImageEdgesNotWrapped) {
  const std::string line(30, 'M');
  // Thirty cells of 6 px end near x = 181, well inside 400, so this print is uncut and can act as
  // the reference.
  const Printed wide = Print(line, 0, 0, 400, 40);
  // Both widths cut through a glyph: at 40 the seventh cell, which spans 37 to 42, and at 53 with
  // the pen at -5 the tenth, which spans 50 to 55. The negative start also cuts the first cell and
  // the top three rows.
  for (auto [w, x, y] : {std::tuple{40, 0, 0}, std::tuple{53, -5, -3}}) {
    const Printed narrow = Print(line, x, y, w, 40);
    std::set<std::pair<int, int>> want;
    for (auto [px, py] : Shifted(wide.white, x, y)) {
      if (px >= 0 && px < w && py >= 0 && py < 40) want.insert({px, py});
    }
    EXPECT_EQ(narrow.white, want) << "width " << w;
    for (auto [px, py] : narrow.white) EXPECT_LT(py, y + 16) << "nothing wraps to a second line";
  }
}

TEST(DebugPrintAt, BlendsOntoWhatIsAlreadyThere) {
  Image image = Image::Blank(30, 20);
  image.Fill(Color{128, 0, 0, 255});
  DebugPrintAt(image, "H", 2, 0);
  const auto pixels = image.ReadPixels();
  int white = 0;
  int shaded = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) {
      const Rgba c = PixelAt(pixels, 30, x, y);
      EXPECT_GE(c.a, 252) << "stays opaque (the software blender may round alpha down slightly)";
      if (c == kWhite) {
        ++white;
      } else if (c != Rgba{128, 0, 0, 255}) {
        // Black at alpha 128 leaves 128 * 127 / 255 of the red, about 63.7; the tolerance covers
        // rounding.
        EXPECT_NEAR(c.r, 64, 2) << "half-transparent black over dark red at (" << x << "," << y << ")";
        EXPECT_EQ(c.g, 0);
        ++shaded;
      }
    }
  }
  // The loop would also accept an untouched image, so these counts make sure that something was
  // drawn.
  EXPECT_GT(white, 0);
  EXPECT_GT(shaded, 0);
}

}  // namespace
}  // namespace tessarine::platform
