// The error screen: dark red, the message printed 3x on its second line, cached once.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/text.h"
#include "screens/scene_error.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

using test::PixelAt;
using test::Rgba;

constexpr Rgba kDarkRed{128, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// Draws an error screen with `message` and returns the screen's pixels.
std::vector<std::uint8_t> drawError(const std::string& message) {
  auto screen = platform::Image::Blank(kScreenWidth, kScreenHeight);
  ErrorScene scene(test::TestServices(), message);
  scene.Draw(screen);
  return screen.ReadPixels();
}

// Counts white pixels in text cell (column, line) of the magnified layout: 18 x 48 cells from (13, 20).
int whiteInCell(const std::vector<std::uint8_t>& px, int column, int line) {
  int count = 0;
  for (int y = 20 + 48 * line; y < 20 + 48 * (line + 1) && y < kScreenHeight; ++y) {
    for (int x = 13 + 18 * column; x < 13 + 18 * (column + 1) && x < kScreenWidth; ++x) {
      if (PixelAt(px, kScreenWidth, x, y) == kWhite) ++count;
    }
  }
  return count;
}

TEST(ErrorScreen, PrintsErrorAndMessageOnTheSecondLineOverDarkRed) {
  const auto px = drawError("Failed to load background image: open x: file does not exist");
  EXPECT_EQ(PixelAt(px, 1920, 0, 0), kDarkRed);
  EXPECT_EQ(PixelAt(px, 1920, 1919, 1079), kDarkRed);
  for (int col = 0; col < 40; ++col) EXPECT_EQ(whiteInCell(px, col, 0), 0) << "line 0 is empty, column " << col;
  // " Error: " fills columns 0-7: blank, E r r o r :, blank.
  EXPECT_EQ(whiteInCell(px, 0, 1), 0);
  for (int col = 1; col <= 6; ++col) EXPECT_GT(whiteInCell(px, col, 1), 0) << "column " << col;
  EXPECT_EQ(whiteInCell(px, 7, 1), 0);
  // The message starts in column 8 (x = 157): "Failed".
  EXPECT_GT(whiteInCell(px, 8, 1), 0);
  EXPECT_EQ(whiteInCell(px, 14, 1), 0) << "the blank after 'Failed'";
  // Dark red shows between the strokes of a glyph.
  int red = 0;
  for (int y = 68; y < 116; ++y) {
    for (int x = 157; x < 175; ++x) red += PixelAt(px, 1920, x, y) == kDarkRed;
  }
  EXPECT_GT(red, 0);
}

TEST(ErrorScreen, LineFeedContinuesAtTheLeftEdgeWithoutTheLeadingBlank) {
  const auto px = drawError("A\nB");
  EXPECT_GT(whiteInCell(px, 8, 1), 0);  // A
  EXPECT_GT(whiteInCell(px, 0, 2), 0);  // B in column 0 of line 2
  EXPECT_EQ(whiteInCell(px, 1, 2), 0);
}

TEST(ErrorScreen, CodePointsAbove255LeaveBlankCellsOfTheSameWidth) {
  const auto px = drawError("反射板X");
  for (int col = 8; col <= 10; ++col) EXPECT_EQ(whiteInCell(px, col, 1), 0) << "column " << col;
  EXPECT_GT(whiteInCell(px, 11, 1), 0) << "X keeps its column";
}

TEST(ErrorScreen, LatinOneCharactersPrint) {
  const auto px = drawError("\xC3\xA9");  // é, code point 233
  EXPECT_GT(whiteInCell(px, 8, 1), 0);
}

TEST(ErrorScreen, LongLinesAreCutAtTheRightEdgeNotWrapped) {
  const auto px = drawError(std::string(120, 'M'));
  EXPECT_GT(whiteInCell(px, 104, 1), 0) << "the last whole cell";
  for (int col = 0; col < 40; ++col) EXPECT_EQ(whiteInCell(px, col, 2), 0) << "nothing wraps to line 2";
}

TEST(ErrorScreen, EmptyMessageShowsErrorAlone) {
  const auto px = drawError("");
  EXPECT_GT(whiteInCell(px, 1, 1), 0);
  for (int col = 7; col < 30; ++col) EXPECT_EQ(whiteInCell(px, col, 1), 0);
}

TEST(ErrorScreen, TextIsPrintedOnceAndRedrawnFromTheCache) {
  auto screen = platform::Image::Blank(kScreenWidth, kScreenHeight);
  ErrorScene scene(test::TestServices(), "cached");
  scene.Draw(screen);
  ASSERT_TRUE(scene.cachedText.has_value());
  const auto first = scene.cachedText->ReadPixels();
  EXPECT_EQ(scene.cachedW, 1920);
  EXPECT_EQ(scene.cachedH, 1080);
  scene.message = "changed";  // a redraw must not print again
  scene.Draw(screen);
  EXPECT_EQ(scene.cachedText->ReadPixels(), first);
}

TEST(ErrorScreen, UpdateRunsTheWindowKeysAndNeverLeaves) {
  ErrorScene scene(test::TestServices(), "x");
  test::SetInput(test::WithPressed(test::Idle(), {platform::Key::F11}));
  EXPECT_EQ(scene.Update(), nullptr);
  EXPECT_TRUE(test::TestWindow().fullscreen);
  test::SetInput(test::Click(500, 500));
  EXPECT_EQ(scene.Update(), nullptr);
}

// ---- Exact placement: the printed text magnified 3x (nearest) at (10, 20), blended over dark red ----

// The 'E' of " Error: " as the game's 6 x 16 font draws it ('#': stroke), and its shadow ('s'): one
// pixel right of and below each stroke, where no stroke is. Column 6 of the shadow lies in the next cell.
constexpr const char* kGlyphE[16] = {
    "......", "......", "......", "#####.", "#sssss", "#s....", "#s....", "####..",
    "#ssss.", "#s....", "#s....", "#####.", ".sssss", "......", "......", "......",
};

// A half-transparent black shadow over dark red: 128 darkened by alpha 128/255, within SDL's rounding
// (which also takes the opaque screen's alpha slightly down where it blends).
bool IsShadowOverDarkRed(const Rgba& c) { return (c.r == 63 || c.r == 64) && c.g == 0 && c.b == 0 && c.a >= 250; }

TEST(ErrorScreen, AGlyphIsMagnifiedPixelExactIntoItsCell) {
  // 'E' stands in column 1 of line 1: its cell covers x 31..48 and y 68..115, each font pixel 3 x 3.
  const auto px = drawError("");
  int wrong = 0;
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 6; ++col) {
      const char want = kGlyphE[row][col];
      for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
          const int x = 31 + 3 * col + i;
          const int y = 68 + 3 * row + j;
          const Rgba got = PixelAt(px, 1920, x, y);
          const bool ok = want == '#' ? got == kWhite : want == 's' ? IsShadowOverDarkRed(got) : got == kDarkRed;
          if (!ok && ++wrong <= 5) {
            ADD_FAILURE() << "(" << x << ", " << y << ") font pixel " << col << "," << row << " '" << want << "': got "
                          << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
          }
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ErrorScreen, TheWholeScreenIsThePrintMagnifiedThreeTimesAtTenTwenty) {
  // The expected screen, pixel by pixel: dark red, with the text printed at (0, 0) onto a blank image
  // laid over it through x' = 3x + 10, y' = 3y + 20, each screen pixel taking its source pixel's colour.
  const std::string message = "Failed to load background image: open x: file does not exist\nsecond line";
  auto print = platform::Image::Blank(kScreenWidth, kScreenHeight);
  platform::DebugPrintAt(print, "\n Error: " + message, 0, 0);
  const auto source = print.ReadPixels();
  const auto px = drawError(message);
  int wrong = 0;
  int strokes = 0;
  int shadows = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      Rgba want = kDarkRed;
      bool shadow = false;
      if (x >= 10 && y >= 20) {
        const Rgba s = PixelAt(source, kScreenWidth, (x - 10) / 3, (y - 20) / 3);
        if (s.a == 255) want = s;
        shadow = s.a != 0 && s.a != 255;
      }
      const Rgba got = PixelAt(px, kScreenWidth, x, y);
      const bool ok = shadow ? IsShadowOverDarkRed(got) : got == want;
      strokes += !shadow && want == kWhite;
      shadows += shadow;
      if (!ok && ++wrong <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << "): got " << int(got.r) << "," << int(got.g) << "," << int(got.b)
                      << "," << int(got.a);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(strokes, 1000);
  EXPECT_GT(shadows, 1000);
}

}  // namespace
}  // namespace tessarine
