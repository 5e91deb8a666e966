// What the stage screen looks like: drawn on the real renderer and read back pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/assets.h"
#include "platform/input.h"
#include "screens/scene_game.h"
#include "screens/sprite.h"
#include "stage_fixture.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

using test::FilledMap;
using test::Idle;
using test::MakeStage;
using test::Rgba;

// Builds stages from flat or patterned layers, draws them through GameScene::Draw and compares the
// pixels read back with positions and colours worked out by hand. The first tests give each layer
// its own opaque colour, so a pixel's colour tells which layer is on top there. A later one
// compares whole frames with a reference composed in the order background, inset, foreground, and
// the last two use the stage assets and skip when those cannot be read. Drawing and ticking are
// separate: except in the inset test, state is set directly and Update is not called.
constexpr platform::Color kBack{200, 0, 0, 255};
constexpr platform::Color kFront{0, 0, 200, 255};
constexpr platform::Color kLife{0, 220, 0, 255};
constexpr platform::Color kStart{220, 220, 0, 255};

Rgba AsRgba(platform::Color c) { return {c.r, c.g, c.b, c.a}; }

// A stage with every cell a block, a red background and an opaque blue foreground; the pieces on top
// stay transparent so they hide nothing, and the ball is in play so the start prompt is not drawn.
std::unique_ptr<GameScene> ColouredStage() {
  // The map matches the screen in 64-pixel cells: 30 x 64 = 1920 across, while 17 x 64 = 1088 runs
  // 8 pixels past the bottom.
  auto s = MakeStage(FilledMap(30, 17, kCellBlock));
  s->bgImage.Fill(kBack);
  s->fgImage.Fill(kFront);
  s->stage.gameState = 1;
  // The last life is the ball in play, so a value of 1 leaves no spare-ball icons over the
  // foreground.
  s->stage.lives = 1;
  return s;
}

// Each call draws on a new blank screen, so nothing from an earlier frame can hide a layer that
// was not drawn. What carries over between calls is the scene's own state.
std::vector<std::uint8_t> DrawToPixels(GameScene& s) {
  platform::Image screen = platform::Image::Blank(1920, 1080);
  s.Draw(screen);
  return screen.ReadPixels();
}

// Right and bottom are exclusive: a cell from 192 to 256 holds pixels 192 to 255, so neighbouring
// cells share none.
bool Inside(const platform::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST(StageDrawTest, BrokenCellsShowTheBackgroundExactlyThere) {
  auto s = ColouredStage();
  test::BreakCell(*s, 3, 3);  // before the first frame
  // The pixels are dropped on purpose. The frame has to be drawn here so that the later breaks
  // test a foreground that has already been on screen.
  DrawToPixels(*s);
  test::BreakCell(*s, 3, 3);    // already broken: nothing changes
  test::BreakCell(*s, 5, 3);    // after frames have been drawn
  test::BreakCell(*s, 29, 16);  // last row: 56 pixels tall
  const std::vector<platform::Rect> holes = {{192, 192, 256, 256}, {320, 192, 384, 256}, {1856, 1024, 1920, 1080}};
  const auto px = DrawToPixels(*s);
  int wrong = 0;
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
      bool hole = false;
      for (const auto& r : holes) hole |= Inside(r, x, y);
      // Every mismatch is counted, but only the first five are printed; otherwise one misplaced
      // layer could report about two million pixels.
      if (test::PixelAt(px, 1920, x, y) != AsRgba(hole ? kBack : kFront) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(StageDrawTest, SpareBallIconsStandFromTheTopRightCorner) {
  struct Case {
    std::int64_t lives;
    std::vector<int> xs;
  };
  // The icons number one less than the lives and step left by 64 from 1856, so four lives give
  // 1856, 1792 and 1728. Zero lives must draw none, just like one.
  const Case cases[] = {{4, {1856, 1792, 1728}}, {3, {1856, 1792}}, {2, {1856}}, {1, {}}, {0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lives);
    auto s = ColouredStage();
    s->lifeImage.Fill(kLife);
    s->stage.lives = c.lives;
    const auto px = DrawToPixels(*s);
    std::int64_t green = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 1500; x < 1920; ++x) green += test::PixelAt(px, 1920, x, y) == AsRgba(kLife) ? 1 : 0;
    }
    // Counting the whole strip catches an extra or overlapping icon that the corner checks below
    // would miss: four lives need 3 x 3600 = 10800 green pixels.
    EXPECT_EQ(green, static_cast<std::int64_t>(c.xs.size()) * 60 * 60);
    for (int x : c.xs) {
      // An icon covers x to x + 59 and rows 4 to 63. The first two checks are its opposite
      // corners, the other three the pixels just outside it.
      EXPECT_EQ(test::PixelAt(px, 1920, x, 4), AsRgba(kLife)) << x;
      EXPECT_EQ(test::PixelAt(px, 1920, x + 59, 63), AsRgba(kLife)) << x;
      EXPECT_EQ(test::PixelAt(px, 1920, x - 1, 4), AsRgba(kFront)) << x;
      EXPECT_EQ(test::PixelAt(px, 1920, x, 3), AsRgba(kFront)) << x;
      EXPECT_EQ(test::PixelAt(px, 1920, x + 60, 64), AsRgba(kFront)) << x;
    }
  }
}

TEST(StageDrawTest, StartPromptIsCentredOnlyWhileWaiting) {
  for (std::int64_t state : {0, 1}) {
    SCOPED_TRACE(state);
    auto s = ColouredStage();
    s->startButtonImage.Fill(kStart);
    s->stage.gameState = state;
    const auto px = DrawToPixels(*s);
    const Rgba inside = AsRgba(state == 0 ? kStart : kFront);
    // The 840 x 226 prompt is centred: (1920 - 840) / 2 = 540 and (1080 - 226) / 2 = 427, so its
    // last pixel is (1379, 652). The four checks after these two step one pixel past each side.
    EXPECT_EQ(test::PixelAt(px, 1920, 540, 427), inside);
    EXPECT_EQ(test::PixelAt(px, 1920, 1379, 652), inside);
    EXPECT_EQ(test::PixelAt(px, 1920, 539, 427), AsRgba(kFront));
    EXPECT_EQ(test::PixelAt(px, 1920, 540, 426), AsRgba(kFront));
    EXPECT_EQ(test::PixelAt(px, 1920, 1380, 652), AsRgba(kFront));
    EXPECT_EQ(test::PixelAt(px, 1920, 1379, 653), AsRgba(kFront));
  }
}

TEST(StageDrawTest, PaddleAndBallShowTheirCurrentLook) {
  struct Case {
    std::int64_t panelHit;
    bool super;
  };
  constexpr platform::Color kPanel{250, 250, 250, 255}, kPanelHit{0, 250, 250, 255};
  constexpr platform::Color kBall{250, 120, 0, 255}, kSuper{120, 0, 250, 255};
  // A count of 1 must still show the hit paddle, since any value above zero selects it.
  for (const Case c : {Case{0, false}, Case{1, false}, Case{10, true}}) {
    SCOPED_TRACE(c.panelHit);
    auto s = ColouredStage();
    s->panelImage.Fill(kPanel);
    s->panelHitImage.Fill(kPanelHit);
    s->ballImage.Fill(kBall);
    s->superBallImage.Fill(kSuper);
    s->stage.panelX = -120;  // half off the screen
    s->stage.panelHit = c.panelHit;
    s->stage.isSuperBall = c.super;
    // The 44-pixel ball touches the right edge: 1876 + 43 = 1919, the last column.
    s->stage.ballX = 1876;
    s->stage.ballY = 300;
    const auto px = DrawToPixels(*s);
    const Rgba panel = AsRgba(c.panelHit > 0 ? kPanelHit : kPanel);
    // With the 240-pixel paddle at -120, its right half covers columns 0 to 119, on rows 1038 to
    // 1069.
    EXPECT_EQ(test::PixelAt(px, 1920, 0, 1038), panel);
    EXPECT_EQ(test::PixelAt(px, 1920, 119, 1069), panel);
    EXPECT_EQ(test::PixelAt(px, 1920, 120, 1038), AsRgba(kFront));
    EXPECT_EQ(test::PixelAt(px, 1920, 0, 1037), AsRgba(kFront));
    EXPECT_EQ(test::PixelAt(px, 1920, 0, 1070), AsRgba(kFront));
    const Rgba ball = AsRgba(c.super ? kSuper : kBall);
    EXPECT_EQ(test::PixelAt(px, 1920, 1876, 300), ball);
    EXPECT_EQ(test::PixelAt(px, 1920, 1919, 343), ball);
    EXPECT_EQ(test::PixelAt(px, 1920, 1875, 300), AsRgba(kFront));
    EXPECT_EQ(test::PixelAt(px, 1920, 1876, 344), AsRgba(kFront));
  }
}

TEST(StageDrawTest, InsetShowsThroughBrokenCellsOnlyWhileItRuns) {
  constexpr platform::Color kFrame0{250, 0, 250, 255}, kFrame1{250, 150, 0, 255};
  auto s = ColouredStage();
  platform::Image sheet = platform::Image::Blank(800, 400);
  // The fill must reach the sheet's own pixels through the SubImage, since the sprite is made from
  // the sheet afterwards.
  sheet.SubImage({0, 0, 400, 400}).Fill(kFrame0);
  sheet.SubImage({400, 0, 800, 400}).Fill(kFrame1);
  s->animeSprite = NewSprite(sheet, 2);
  s->animeSprite->x = 989;
  s->animeSprite->y = 86;
  s->stage.animeSheet = 2;
  s->stage.animeInterval = 180;
  s->stage.animeSpeed = 10;
  test::BreakCell(*s, 16, 2);  // (1024, 128)-(1088, 192): inside the inset's (989, 86)-(1389, 486)
  test::BreakCell(*s, 14, 2);  // (896, 128)-(960, 192): left of the inset
  struct Seen {
    int tick;
    Rgba inHole;
  };
  // The inset waits 180 ticks, then shows two frames of 10 ticks each: frame 0 in ticks 180 to
  // 189, frame 1 in 190 to 199. At 200 it stops and the wait starts again, so it returns at 200 +
  // 180 = 380.
  const Seen expected[] = {{179, AsRgba(kBack)},   {180, AsRgba(kFrame0)}, {189, AsRgba(kFrame0)},
                           {190, AsRgba(kFrame1)}, {199, AsRgba(kFrame1)}, {200, AsRgba(kBack)},
                           {380, AsRgba(kFrame0)}};
  int tick = 0;
  for (const auto& e : expected) {
    // Only the ticks still missing are run, so the entries must stay in ascending order. The
    // drawing between them must not advance the inset's clock.
    while (tick < e.tick) {
      test::SetInput(Idle(0));
      s->Update();
      ++tick;
    }
    SCOPED_TRACE(tick);
    const auto px = DrawToPixels(*s);
    EXPECT_EQ(test::PixelAt(px, 1920, 1024, 128), e.inHole);
    EXPECT_EQ(test::PixelAt(px, 1920, 1087, 191), e.inHole);
    EXPECT_EQ(test::PixelAt(px, 1920, 1100, 300), AsRgba(kFront));  // still opaque over the inset
    EXPECT_EQ(test::PixelAt(px, 1920, 900, 150), AsRgba(kBack));    // broken, outside the inset
  }
}

// A picture of every colour and every alpha: straight-alpha blending shows any difference in the layers.
platform::Image Patterned(int w, int h, int seed, bool opaque) {
  platform::Picture p = test::MakePicture(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px =
          &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      // The casts keep the low eight bits, so values wrap: x = 100, seed = 3, y = 0 gives 300,
      // stored as 44. Different seeds keep the layers from matching one another.
      px[0] = static_cast<std::uint8_t>(x * seed + y);
      px[1] = static_cast<std::uint8_t>(y * seed + x / 3);
      px[2] = static_cast<std::uint8_t>((x ^ y) + seed);
      // Alpha grows by 7 per pixel modulo 256, and as 7 is odd, any 256 pixels in a row pass
      // through all 256 values.
      px[3] = opaque ? 255 : static_cast<std::uint8_t>(x * 7 + y * 3 + seed);
    }
  }
  return platform::Image::FromPicture(p);
}

TEST(StageDrawTest, FrameEqualsTheLayersDrawnOneByOne) {
  // With a see-through background, the bottom layer also has to blend with the blank screen
  // exactly as the reference does.
  for (const bool opaqueBack : {true, false}) {
    SCOPED_TRACE(opaqueBack);
    auto s = MakeStage(FilledMap(30, 17, kCellBlock));
    s->bgImage = Patterned(1920, 1080, 3, opaqueBack);
    s->fgImage = Patterned(1920, 1080, 5, false);
    s->stage.gameState = 1;
    s->stage.lives = 1;
    s->animeSprite = NewSprite(Patterned(800, 400, 11, false), 2);
    s->animeSprite->x = 989;
    s->animeSprite->y = 86;
    // Frame 1 is the right half of the sheet, so drawing from the wrong frame offset would show.
    s->animeSprite->SetFrame(1);
    test::BreakCell(*s, 0, 0);
    DrawToPixels(*s);
    // Cells broken between frames, in the open and under the inset.
    test::BreakCell(*s, 29, 16);
    test::BreakCell(*s, 16, 2);
    // This cell spans (1344, 448) to (1408, 512) and the inset ends at (1389, 486), so the inset's
    // corner falls inside the hole.
    test::BreakCell(*s, 21, 7);
    for (const bool insetRunning : {false, true}) {
      // The flag is switched directly and no tick runs, so both frames differ only by the inset.
      s->stage.animePlaying = insetRunning;
      platform::Image reference = platform::Image::Blank(1920, 1080);
      reference.DrawImage(s->bgImage);
      if (insetRunning) s->animeSprite->Draw(reference);
      // The reference takes the foreground as the breaks left it and never looks at the block map,
      // so the holes must be in fgImage itself. The ball, paddle and icons are blank in this stage
      // and need no layer here.
      reference.DrawImage(s->fgImage);
      const auto want = reference.ReadPixels();
      const auto got = DrawToPixels(*s);
      EXPECT_TRUE(got == want) << "inset running " << insetRunning;
    }
  }
}

// ---- The real stages ----

TEST(StageDrawTest, RealStageBrokenCellRevealsItsBackground) {
  if (!test::TestServices().assets.ReadFile("assets/02/game_front_image.png").ok()) GTEST_SKIP() << "stage assets not in this build";
  auto scene = NewGameScene(test::TestServices(), "02");
  // The factory returns a plain Scene, so the cast gives null if it handed back some other screen.
  auto* g = dynamic_cast<GameScene*>(scene.get());
  ASSERT_NE(g, nullptr);
  g->stage.gameState = 1;  // no start prompt
  g->stage.ballX = 0;
  g->stage.ballY = 1000;
  // The first block cell away from the icons, the paddle and the ball.
  int col = -1, row = -1;
  // Both loops also test col, so the search ends at the first block found. It covers x 128 to 1663
  // and y 128 to 895, and row stays below 16, where cells are cut short by the screen edge.
  for (int r = 2; r < 14 && col < 0; ++r) {
    for (int c = 2; c < 26 && col < 0; ++c) {
      if (test::Cell(*g, c, r) == kCellBlock) col = c, row = r;
    }
  }
  ASSERT_GE(col, 0);
  // No tick runs between the two frames, so the broken cell is the only thing that may change.
  // Outside it the earlier frame serves as the expected picture, whatever the stage's art looks
  // like.
  const auto before = DrawToPixels(*g);
  test::BreakCell(*g, col, row);
  const auto after = DrawToPixels(*g);
  const auto back = g->bgImage.ReadPixels();
  const platform::Rect cell{col * 64, row * 64, col * 64 + 64, row * 64 + 64};
  int wrong = 0;
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
      const Rgba want = Inside(cell, x, y) ? test::PixelAt(back, 1920, x, y) : test::PixelAt(before, 1920, x, y);
      if (test::PixelAt(after, 1920, x, y) != want && ++wrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(StageDrawTest, RealStageIconsAndPromptPositions) {
  if (!test::TestServices().assets.ReadFile("assets/01/game_front_image.png").ok()) GTEST_SKIP() << "stage assets not in this build";
  auto scene = NewGameScene(test::TestServices(), "04");
  auto* g = dynamic_cast<GameScene*>(scene.get());
  ASSERT_NE(g, nullptr);
  // The pixel lookups below use 60 and 840 as row widths, so other sizes would make them read the
  // wrong pixels.
  ASSERT_EQ(g->lifeImage.Width(), 60);
  ASSERT_EQ(g->startButtonImage.Width(), 840);
  ASSERT_EQ(g->startButtonImage.Height(), 226);
  // Draw the pieces alone on a blank screen: what lands where is theirs.
  g->bgImage = platform::Image();
  g->fgImage = platform::Image();
  // At -1000 both the paddle and the ball lie wholly left of the screen.
  g->stage.panelX = -1000;
  g->stage.ballX = -1000;
  const auto px = DrawToPixels(*g);
  const auto life = g->lifeImage.ReadPixels();
  const auto start = g->startButtonImage.ReadPixels();
  // The stage is left as it was created, with four lives and waiting, so three icons and the
  // prompt are drawn.
  for (int x : {1856, 1792, 1728}) {
    EXPECT_EQ(test::PixelAt(px, 1920, x + 30, 4 + 30), test::PixelAt(life, 60, 30, 30)) << x;
  }
  // The prompt's middle lands on the screen's middle: 540 + 420 = 960 and 427 + 113 = 540.
  EXPECT_EQ(test::PixelAt(px, 1920, 540 + 420, 427 + 113), test::PixelAt(start, 840, 420, 113));
}

}  // namespace
}  // namespace tessarine
