// Sprites: cutting sheets into frames, hit tests, frame animation, motion and drawing.
#include "screens/sprite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/image.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

using platform::Image;
using test::PixelAt;
using test::Rgba;

// The colour of sheet pixel (x, y): red and green name the position, alpha is semi-transparent on
// odd columns so that a blended copy would show.
Rgba sheetColor(int x, int y) {
  return Rgba{static_cast<std::uint8_t>(x * 5 + 1), static_cast<std::uint8_t>(y * 7 + 2), 200,
              static_cast<std::uint8_t>(x % 2 == 0 ? 255 : 128)};
}

// A w x h sheet painted with sheetColor.
Image makeSheet(int w, int h) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(w * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgba c = sheetColor(x, y);
      rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    }
  }
  Image sheet = Image::Blank(w, h);
  sheet.WritePixels(rgba);
  return sheet;
}

// A sprite of `frameCount` empty frames and the given frame size: enough for the logic that never
// looks at pixels.
Sprite logicSprite(std::int64_t frameCount, std::int64_t w = 40, std::int64_t h = 30) {
  Sprite s;
  s.frames.resize(static_cast<std::size_t>(frameCount));
  s.imageWidth = w;
  s.imageHeight = h;
  return s;
}

// ---- Cutting the sheet ----

struct SplitCase {
  int sheetWidth, sheetHeight, count, frameWidth;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.sheetWidth << "x" << c.sheetHeight << " into " << c.count;
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, FramesAreExactCopiesOfTheColumns) {
  const SplitCase& c = GetParam();
  const Image sheet = makeSheet(c.sheetWidth, c.sheetHeight);
  const detail::SplitFrames split = detail::splitFrames(sheet, c.count);

  EXPECT_EQ(split.frameWidth, c.frameWidth);
  EXPECT_EQ(split.frameHeight, c.sheetHeight);
  ASSERT_EQ(split.frames.size(), static_cast<std::size_t>(c.count));
  for (int i = 0; i < c.count; ++i) {
    const Image& frame = split.frames[static_cast<std::size_t>(i)];
    ASSERT_EQ(frame.Width(), c.frameWidth);
    ASSERT_EQ(frame.Height(), c.sheetHeight);
    const auto pixels = frame.ReadPixels();
    for (int y = 0; y < c.sheetHeight; ++y) {
      for (int x = 0; x < c.frameWidth; ++x) {
        ASSERT_EQ(PixelAt(pixels, c.frameWidth, x, y), sheetColor(i * c.frameWidth + x, y))
            << "frame " << i << " pixel " << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, SplitTest,
                         ::testing::Values(SplitCase{45, 3, 2, 22},  // the 45th column belongs to no frame
                                           SplitCase{45, 3, 1, 45}, SplitCase{8, 2, 4, 2},
                                           SplitCase{10, 1, 3, 3},  // the last column is left over
                                           SplitCase{5, 2, 5, 1}));

TEST(SpriteTest, NewSpriteStartsStillWithItsOwnFrames) {
  Image sheet = makeSheet(45, 3);
  const Sprite s = NewSprite(sheet, 2);
  // The sheet changes afterwards; the frames do not.
  sheet.Fill(platform::Color{9, 9, 9, 255});

  EXPECT_EQ(s.imageWidth, 22);
  EXPECT_EQ(s.imageHeight, 3);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.vx, 0);
  EXPECT_EQ(s.vy, 0);
  EXPECT_EQ(s.angle, 0);
  EXPECT_EQ(s.vAngle, 0);
  EXPECT_EQ(s.currentFrame, 0);
  EXPECT_EQ(s.hitArea, 100);
  EXPECT_EQ(s._frameCount, 0);
  EXPECT_EQ(s.animeSpeed, 0);
  EXPECT_TRUE(s.isAnimeLoop);
  ASSERT_EQ(s.frames.size(), 2u);
  const auto pixels = s.frames[1].ReadPixels();
  EXPECT_EQ(PixelAt(pixels, 22, 0, 0), sheetColor(22, 0));
  EXPECT_EQ(PixelAt(pixels, 22, 21, 2), sheetColor(43, 2));
}

// ---- Hit tests ----

struct ContainsCase {
  std::int64_t x, y, w, h, hitArea;
  std::int64_t px, py;
  bool inside;
};

void PrintTo(const ContainsCase& c, std::ostream* os) {
  *os << c.w << "x" << c.h << " at " << c.x << "," << c.y << " hitArea " << c.hitArea << ": point " << c.px << ","
      << c.py;
}

class ContainsTest : public ::testing::TestWithParam<ContainsCase> {};

TEST_P(ContainsTest, LeftAndTopEdgesInsideRightAndBottomOutside) {
  const ContainsCase& c = GetParam();
  Sprite s = logicSprite(1, c.w, c.h);
  s.x = c.x;
  s.y = c.y;
  s.hitArea = c.hitArea;
  EXPECT_EQ(s.Contains(c.px, c.py), c.inside);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ContainsTest,
    ::testing::Values(
        // The whole frame, 40 x 30 at (100, 50).
        ContainsCase{100, 50, 40, 30, 100, 100, 50, true}, ContainsCase{100, 50, 40, 30, 100, 139, 79, true},
        ContainsCase{100, 50, 40, 30, 100, 140, 50, false}, ContainsCase{100, 50, 40, 30, 100, 100, 80, false},
        ContainsCase{100, 50, 40, 30, 100, 99, 50, false}, ContainsCase{100, 50, 40, 30, 100, 100, 49, false},
        // Half of a 45 x 45 frame at (0, 0): 22 pixels from 11.
        ContainsCase{0, 0, 45, 45, 50, 10, 20, false}, ContainsCase{0, 0, 45, 45, 50, 11, 20, true},
        ContainsCase{0, 0, 45, 45, 50, 32, 20, true}, ContainsCase{0, 0, 45, 45, 50, 33, 20, false},
        ContainsCase{0, 0, 45, 45, 50, 20, 10, false}, ContainsCase{0, 0, 45, 45, 50, 20, 11, true},
        ContainsCase{0, 0, 45, 45, 50, 20, 32, true}, ContainsCase{0, 0, 45, 45, 50, 20, 33, false},
        // No hit area at all.
        ContainsCase{0, 0, 45, 45, 0, 22, 22, false}));

TEST(SpriteTest, HitBoundsAreCentredAndTruncated) {
  struct Case {
    std::int64_t x, y, w, h, hitArea;
    Sprite::Bounds want;
  };
  const Case cases[] = {
      {0, 0, 45, 45, 100, {0, 0, 45, 45}},
      {0, 0, 45, 45, 50, {11, 11, 22, 22}},
      {-7, 3, 45, 30, 50, {4, 10, 22, 15}},
      {10, 20, 33, 7, 75, {14, 21, 24, 5}},  // 24.75 -> 24, 5.25 -> 5; halves 4.5 -> 4, 1
      // An even frame with an odd hit width: the half (10 - 5) / 2 = 2.5 truncates to 2, not 5 - 2.
      {0, 0, 10, 12, 50, {2, 3, 5, 6}},
      {100, 200, 10, 9, 50, {102, 202, 5, 4}},  // 9 * 50 / 100 = 4.5 -> 4; (9 - 4) / 2 = 2.5 -> 2
      // Wider than the frame: (45 - 46) / 2 = -0.5 truncates toward zero to 0, not down to -1.
      {0, 0, 45, 45, 103, {0, 0, 46, 46}},
      {0, 0, 45, 47, 110, {-2, -2, 49, 51}},  // (45 - 49) / 2 = -2; (47 - 51) / 2 = -2
      {0, 0, 41, 41, 105, {-1, -1, 43, 43}},  // 43.05 -> 43; (41 - 43) / 2 = -1
  };
  for (const Case& c : cases) {
    Sprite s = logicSprite(1, c.w, c.h);
    s.x = c.x;
    s.y = c.y;
    s.hitArea = c.hitArea;
    const Sprite::Bounds b = s.HitBounds();
    EXPECT_EQ(b.left, c.want.left) << c.w << "x" << c.h << " @" << c.hitArea;
    EXPECT_EQ(b.top, c.want.top) << c.w << "x" << c.h << " @" << c.hitArea;
    EXPECT_EQ(b.width, c.want.width) << c.w << "x" << c.h << " @" << c.hitArea;
    EXPECT_EQ(b.height, c.want.height) << c.w << "x" << c.h << " @" << c.hitArea;
  }
}

TEST(SpriteTest, TouchingSpritesDoNotHitOverlappingOnesDo) {
  struct Case {
    std::int64_t bx, by;
    bool hit;
  };
  // `a` is 10 x 10 at (0, 0); `b` is the same size at (bx, by).
  const Case cases[] = {
      {10, 0, false}, {9, 0, true},    {-10, 0, false}, {-9, 0, true},   {0, 10, false},
      {0, 9, true},   {0, -10, false}, {0, -9, true},   {10, 10, false}, {9, 9, true},
  };
  for (const Case& c : cases) {
    const Sprite a = logicSprite(1, 10, 10);
    Sprite b = logicSprite(1, 10, 10);
    b.x = c.bx;
    b.y = c.by;
    EXPECT_EQ(a.IsHitWith(b), c.hit) << "b at " << c.bx << "," << c.by;
    EXPECT_EQ(b.IsHitWith(a), c.hit) << "b at " << c.bx << "," << c.by << ", tested from b";
  }
}

// ---- Frames and animation ----

TEST(SpriteTest, SetFrameIgnoresInvalidIndices) {
  Sprite s = logicSprite(3);
  s.SetFrame(1);
  ASSERT_EQ(s.CurrentFrame(), 1);
  for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{100}}) {
    s.SetFrame(bad);
    EXPECT_EQ(s.CurrentFrame(), 1) << "SetFrame(" << bad << ")";
  }
  s.SetFrame(2);
  EXPECT_EQ(s.CurrentFrame(), 2);
  s.SetFrame(0);
  EXPECT_EQ(s.CurrentFrame(), 0);
}

TEST(SpriteTest, LoopingAnimationWrapsAround) {
  Sprite s = logicSprite(3);
  s.SetAnimeSpeed(2, true);
  const std::int64_t want[] = {0, 1, 1, 2, 2, 0, 0, 1};
  for (std::size_t i = 0; i < std::size(want); ++i) {
    s.Update();
    EXPECT_EQ(s.CurrentFrame(), want[i]) << "after update " << i + 1;
  }
  EXPECT_EQ(s.animeSpeed, 2);
}

TEST(SpriteTest, OneShotAnimationEndsOnItsLastFrame) {
  // The title picture: 2 frames, speed 60, no loop.
  Sprite s = logicSprite(2);
  s.SetAnimeSpeed(60, false);
  for (int update = 1; update <= 130; ++update) {
    s.Update();
    const std::int64_t wantFrame = update < 60 ? 0 : 1;
    ASSERT_EQ(s.CurrentFrame(), wantFrame) << "after update " << update;
    ASSERT_EQ(s.animeSpeed, update < 120 ? 60 : 0) << "after update " << update;
  }
  EXPECT_EQ(s._frameCount, 130);
}

TEST(SpriteTest, AnimationCountsFromConstruction) {
  Sprite s = logicSprite(3);
  for (int i = 0; i < 10; ++i) s.Update();
  EXPECT_EQ(s.CurrentFrame(), 0);  // idle: updates leave the frame alone
  s.SetFrame(1);
  s.SetAnimeSpeed(5, true);
  EXPECT_EQ(s.CurrentFrame(), 1);
  EXPECT_EQ(s._frameCount, 10);
  s.Update();  // update 11: 11 / 5 = 2
  EXPECT_EQ(s.CurrentFrame(), 2);
}

// ---- Motion ----

struct MotionCase {
  const char* label;
  std::int64_t x, y, vx, vy;
  std::int64_t wantX, wantY, wantVx, wantVy;
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.label; }

class MotionTest : public ::testing::TestWithParam<MotionCase> {};

// A 100 x 80 frame: the bounds are x 1820 and y 1000.
TEST_P(MotionTest, BouncesOffTheScreenEdgesLikeAMirror) {
  const MotionCase& c = GetParam();
  Sprite s = logicSprite(1, 100, 80);
  s.x = c.x;
  s.y = c.y;
  s.vx = c.vx;
  s.vy = c.vy;
  s.Update();
  EXPECT_EQ(s.x, c.wantX);
  EXPECT_EQ(s.y, c.wantY);
  EXPECT_EQ(s.vx, c.wantVx);
  EXPECT_EQ(s.vy, c.wantVy);
}

INSTANTIATE_TEST_SUITE_P(Moves, MotionTest,
                         ::testing::Values(MotionCase{"Inside", 400, 350, 3, -2, 403, 348, 3, -2},
                                           MotionCase{"PastRightBound", 1818, 10, 5, 0, 1817, 10, -5, 0},
                                           MotionCase{"OntoRightBound", 1815, 10, 5, 0, 1820, 10, -5, 0},
                                           MotionCase{"PastLeftEdge", 2, 10, -5, 0, 3, 10, 5, 0},
                                           MotionCase{"StillLeftOfScreen", -3, 10, 0, 0, 3, 10, 0, 0},
                                           MotionCase{"StillOnRightBound", 1820, 10, 0, 0, 1820, 10, 0, 0},
                                           MotionCase{"PastBottomBound", 10, 998, 0, 5, 10, 997, 0, -5},
                                           MotionCase{"PastTopEdge", 10, 1, 0, -4, 10, 3, 0, 4},
                                           MotionCase{"PastCorner", -1, 1001, -2, 3, 3, 996, 2, -3}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SpriteTest, AngleWrapsWithOneCorrection) {
  struct Case {
    std::int64_t angle, vAngle, want;
  };
  const Case cases[] = {
      {250, 10, 4},
      {3, -5, 254},
      {255, 1, 0},
      {0, -1, 255},
      {0, 256, 0},
      {10, 0, 10},
      {100, 20, 120},
      // 0 is in range: no correction; 256 is not.
      {0, 0, 0},
      {1, -1, 0},
      {255, 0, 255},
      {0, -256, 0},
      // One correction only, not a modulo: an angle placed out of range comes back by one turn at most.
      {600, 0, 344},
      {-300, 0, -44},
      {250, 300, 294},
      {5, -300, -39},
  };
  for (const Case& c : cases) {
    Sprite s = logicSprite(1);
    s.angle = c.angle;
    s.vAngle = c.vAngle;
    s.Update();
    EXPECT_EQ(s.angle, c.want) << c.angle << " + " << c.vAngle;
  }
}

// ---- Drawing ----

// A screen of opaque dark blue to draw on, so that blending and untouched pixels show.
class SpriteDrawTest : public ::testing::Test {
 protected:
  static constexpr platform::Color kBackground{0, 0, 60, 255};
  static constexpr Rgba kBackgroundRgba{0, 0, 60, 255};
  static constexpr int kScreenW = 24, kScreenH = 16;

  SpriteDrawTest() { screen_.Fill(kBackground); }

  Rgba at(const std::vector<std::uint8_t>& pixels, int x, int y) const { return PixelAt(pixels, kScreenW, x, y); }

  // A sheet of opaque, distinct colours (no blending to muddle the pixel positions).
  static Image opaqueSheet(int w, int h) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        rgba.insert(rgba.end(),
                    {static_cast<std::uint8_t>(40 * x + 30), static_cast<std::uint8_t>(90 * y + 20), 255, 255});
    }
    Image sheet = Image::Blank(w, h);
    sheet.WritePixels(rgba);
    return sheet;
  }
  static Rgba opaqueColor(int x, int y) {
    return Rgba{static_cast<std::uint8_t>(40 * x + 30), static_cast<std::uint8_t>(90 * y + 20), 255, 255};
  }

  Image screen_ = Image::Blank(kScreenW, kScreenH);
};

TEST_F(SpriteDrawTest, UnrotatedFrameLandsOnItsPosition) {
  // Two frames of 4 x 2; the second is drawn.
  Sprite s = NewSprite(opaqueSheet(8, 2), 2);
  s.SetFrame(1);
  s.x = 5;
  s.y = 7;
  s.Draw(screen_);

  const auto pixels = screen_.ReadPixels();
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 0; x < kScreenW; ++x) {
      const bool onFrame = x >= 5 && x < 9 && y >= 7 && y < 9;
      const Rgba want = onFrame ? opaqueColor(4 + x - 5, y - 7) : kBackgroundRgba;
      ASSERT_EQ(at(pixels, x, y), want) << "pixel " << x << "," << y;
    }
  }
}

TEST_F(SpriteDrawTest, QuarterTurnIsClockwiseAboutTheCentre) {
  // A 4 x 2 frame at (10, 6), centre (12, 7). Turned clockwise it stands 2 wide and 4 tall at (11, 5),
  // and sheet pixel (i, j) lands on (12 - j, 5 + i): the top row becomes the right-hand column, read
  // downwards.
  Sprite s = NewSprite(opaqueSheet(4, 2), 1);
  s.x = 10;
  s.y = 6;
  s.angle = 64;
  s.Draw(screen_);

  const auto pixels = screen_.ReadPixels();
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(at(pixels, 12 - j, 5 + i), opaqueColor(i, j)) << "sheet pixel " << i << "," << j;
    }
  }
  // Outside the turned frame the screen is untouched, including where the unturned frame would be.
  int covered = 0;
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 0; x < kScreenW; ++x) {
      if (at(pixels, x, y) != kBackgroundRgba) ++covered;
    }
  }
  EXPECT_EQ(covered, 8);
  EXPECT_EQ(at(pixels, 10, 6), kBackgroundRgba);
  EXPECT_EQ(at(pixels, 13, 7), kBackgroundRgba);
}

TEST_F(SpriteDrawTest, DrawsWithNormalAlphaBlending) {
  // One pixel transparent, one half-transparent white, over the dark blue screen.
  Image sheet = Image::Blank(2, 1);
  sheet.WritePixels({0, 0, 0, 0, 255, 255, 255, 128});
  Sprite s = NewSprite(sheet, 1);
  s.x = 3;
  s.y = 4;
  s.Draw(screen_);

  const auto pixels = screen_.ReadPixels();
  EXPECT_EQ(at(pixels, 3, 4), kBackgroundRgba);
  const Rgba mixed = at(pixels, 4, 4);
  EXPECT_NEAR(mixed.r, 128, 2);
  EXPECT_NEAR(mixed.g, 128, 2);
  EXPECT_NEAR(mixed.b, 60 + (255 - 60) * 128 / 255, 2);
  EXPECT_NEAR(mixed.a, 255, 3);  // SDL's blend rounds the alpha of an opaque destination slightly down
}

}  // namespace
}  // namespace tessarine
