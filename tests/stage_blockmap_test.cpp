// The block map: how the foreground's alpha becomes cells, the cell queries, breaking and erasing cells,
// and building a stage screen from the assets.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/block_map.h"
#include "screens/scene_error.h"
#include "screens/scene_game.h"
#include "stage_fixture.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

using test::Cell;
using test::FilledMap;
using test::MakePicture;
using test::MakeStage;
using test::SetPixel;

// Makes the first `n` pixels (row by row) of the rectangle [x0, x0 + w) x [y0, ...) opaque.
void FillOpaque(platform::Picture& p, int x0, int y0, int w, int n, std::uint8_t alpha = 255) {
  // Works through pixels in row order, wrapping after w pixels. With w = 64 and n = 410 that is
  // six full rows (384 pixels) and 26 pixels of the seventh. An alpha of 0 is allowed and leaves
  // the pixels clear.
  for (int i = 0; i < n; ++i) SetPixel(p, x0 + i % w, y0 + i / w, alpha);
}

struct MapCase;
void PrintTo(const MapCase& c, std::ostream* os);

// One picture and the map it must give. `expected` is indexed by row first, then column, with 0
// for an empty cell, 1 for a block and 2 for image parts.
struct MapCase {
  const char* name;
  int width;
  int height;
  std::function<void(platform::Picture&)> paint;
  BlockMap expected;
};

// GoogleTest finds this overload by argument-dependent lookup and shows a failing case by its name
// instead of dumping the bytes of the struct.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class BlockMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(BlockMapTest, CellsFollowTheOpaqueShare) {
  const MapCase& c = GetParam();
  platform::Picture p = MakePicture(c.width, c.height);
  // Cases with a null `paint` keep the transparent picture as made. The check is needed because
  // calling an empty std::function throws std::bad_function_call.
  if (c.paint) c.paint(p);
  EXPECT_EQ(BuildBlockMap(p), c.expected);
}

// The cases sit on both sides of the block limit: more than a tenth of a cell's pixels must have
// non-zero alpha. A full cell has 64 * 64 = 4096 pixels and a tenth is 409.6, so 410 make a block
// and 409 only image parts. Cells cut short by the right or bottom edge are measured by the pixels
// they really have: 64 * 56 = 3584 gives 358.4, and 6 * 64 = 384 gives 38.4.
INSTANTIATE_TEST_SUITE_P(
    Pictures, BlockMapTest,
    ::testing::Values(
        MapCase{"NoPixels", 0, 0, nullptr, {}}, MapCase{"FullyTransparent", 64, 64, nullptr, {{0}}},
        MapCase{"SingleFaintPixelIsImageParts", 64, 64, [](auto& p) { SetPixel(p, 63, 63, 1); }, {{2}}},
        MapCase{"ColourWithoutAlphaCountsAsClear",
                64,
                64,
                [](auto& p) {
                  FillOpaque(p, 0, 0, 64, 4096, 0);  // white, alpha 0
                },
                {{0}}},
        MapCase{"FullCell410IsBlock", 64, 64, [](auto& p) { FillOpaque(p, 0, 0, 64, 410); }, {{1}}},
        MapCase{"FullCell409IsImageParts", 64, 64, [](auto& p) { FillOpaque(p, 0, 0, 64, 409); }, {{2}}},
        MapCase{"AnyAlphaCounts", 64, 64, [](auto& p) { FillOpaque(p, 0, 0, 64, 410, 1); }, {{1}}},
        // 64 x 120: the second row of cells is 56 pixels tall (3584 pixels).
        MapCase{"ShortRow359IsBlock", 64, 120, [](auto& p) { FillOpaque(p, 0, 64, 64, 359); }, {{0}, {1}}},
        MapCase{"ShortRow358IsImageParts", 64, 120, [](auto& p) { FillOpaque(p, 0, 64, 64, 358); }, {{0}, {2}}},
        // A 10 x 1 picture is one cell of 10 pixels: exactly one tenth is not more than a tenth.
        MapCase{"ExactlyOneTenthIsImageParts", 10, 1, [](auto& p) { SetPixel(p, 9, 0, 255); }, {{2}}},
        MapCase{"TwoTenthsIsBlock", 10, 1, [](auto& p) { FillOpaque(p, 0, 0, 10, 2); }, {{1}}},
        // Pixels count only for the cell that holds them: 410 in cell (1, 0), none in its neighbours.
        MapCase{
            "PixelsStayInTheirCell", 192, 128, [](auto& p) { FillOpaque(p, 64, 0, 64, 410); }, {{0, 1, 0}, {0, 0, 0}}},
        // 70 x 64: the second column is 6 pixels wide (384 pixels), so 39 are more than a tenth and 38 not.
        MapCase{"NarrowColumn39IsBlock", 70, 64, [](auto& p) { FillOpaque(p, 64, 0, 6, 39); }, {{0, 1}}},
        MapCase{"NarrowColumn38IsImageParts", 70, 64, [](auto& p) { FillOpaque(p, 64, 0, 6, 38); }, {{0, 2}}},
        MapCase{"FullyOpaqueMakesEveryCellABlock",
                130,
                70,
                [](auto& p) { FillOpaque(p, 0, 0, 130, 130 * 70); },
                {{1, 1, 1}, {1, 1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// 1920 / 64 is exactly 30 columns, but 1080 / 64 = 16.875 is rounded up, so the 17th row covers
// the 56 pixels left after 16 * 64 = 1024.
TEST(BlockMapTest, FullScreenPictureHas30ColumnsAnd17Rows) {
  const BlockMap map = BuildBlockMap(MakePicture(1920, 1080, 255));
  ASSERT_EQ(map.size(), 17u);
  for (const auto& row : map) EXPECT_EQ(row, std::vector<std::int64_t>(30, kCellBlock));
}

// The first map holds three 1s, and its two image parts add nothing. A map made only of image
// parts therefore starts with a count of zero.
TEST(BlockMapTest, CountCountsOnlyBlocks) {
  auto s = MakeStage({{1, 2, 0}, {1, 1, 2}});
  EXPECT_EQ(s->stage.remainingBlocks, 3);
  auto none = MakeStage(FilledMap(3, 2, kCellImageParts));
  EXPECT_EQ(none->stage.remainingBlocks, 0);
}

// `column` and `row` are the raw index and may lie outside the map; `block` and `parts` must both
// be false there, as they are for an empty cell.
struct QueryCase {
  std::int64_t x, y;
  std::int64_t column, row;
  bool block;
  bool parts;
};

// Integer division by 64 drops the fraction toward zero, so -63 / 64 is 0 and points up to 63
// pixels left of or above the map still answer for the first column or row. Only at -64 does the
// index become -1 and both queries turn false. On the far side there is no such margin: x = 192 is
// already column 3 of a map with columns 0 to 2.
TEST(BlockQueryTest, IndexTruncatesTowardZeroAndQueriesStayInsideTheMap) {
  // 3 x 2 map: row 0 = block, parts, block; row 1 = parts, empty, block.
  auto s = MakeStage({{1, 2, 1}, {2, 0, 1}});
  const QueryCase cases[] = {
      {0, 0, 0, 0, true, false},          {63, 63, 0, 0, true, false},   {64, 0, 1, 0, false, true},
      {-1, -1, 0, 0, true, false},        {-63, -63, 0, 0, true, false}, {-64, 0, -1, 0, false, false},
      {0, -64, 0, -1, false, false},      {-63, 64, 0, 1, false, true},  {127, 127, 1, 1, false, false},
      {191, 127, 2, 1, true, false},      {192, 0, 3, 0, false, false},  {0, 128, 0, 2, false, false},
      {-130, -130, -2, -2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(s->stage.GetBlockIndex(c.x, c.y), std::make_pair(c.column, c.row));
    EXPECT_EQ(s->stage.IsBlockAt(c.x, c.y), c.block);
    EXPECT_EQ(s->stage.IsBlockImagePartsAt(c.x, c.y), c.parts);
  }
}

// A stage whose foreground is opaque white over a 3 x 2 area with its last row cut short (192 x 120).
std::unique_ptr<GameScene> SmallOpaqueStage() {
  platform::Picture p = MakePicture(192, 120);
  FillOpaque(p, 0, 0, 192, 192 * 120);
  // The map and the foreground come from the same picture, so each cell's state agrees with its
  // pixels before a test starts to break cells.
  auto s = MakeStage(BuildBlockMap(p));
  s->fgImage = platform::Image::FromPicture(p);
  return s;
}

// The rectangles of fgImage that are fully transparent, as a per-pixel mask check against `cleared`.
void ExpectCleared(const platform::Image& fg, const std::vector<platform::Rect>& cleared) {
  const auto px = fg.ReadPixels();
  int wrong = 0;
  for (int y = 0; y < fg.Height(); ++y) {
    for (int x = 0; x < fg.Width(); ++x) {
      bool inCleared = false;
      // Rectangles are half-open: right and bottom are excluded, so {64, 0, 128, 64} is exactly
      // cell (1, 0) and neighbouring cells share no pixel.
      for (const auto& r : cleared) inCleared |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      // Pixels outside the rectangles must still be opaque white, so this check only suits a
      // foreground that began fully white, such as that of SmallOpaqueStage.
      const test::Rgba want = inCleared ? test::Rgba{0, 0, 0, 0} : test::Rgba{255, 255, 255, 255};
      // The counter goes up only on a mismatch, because && skips it otherwise. The first five
      // wrong pixels are reported one by one and the rest only add to the total, which keeps a
      // badly erased picture from flooding the log.
      if (test::PixelAt(px, fg.Width(), x, y) != want && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") should be " << (inCleared ? "cleared" : "kept");
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// 192 x 120 pixels make 3 columns and 2 rows, hence 6 blocks. Both the count and the pixels are
// checked, since breaking a cell has to keep the map, the counter and the picture in step.
TEST(BreakCellTest, DestroyBlockEmptiesCountsAndErasesOnlyItsCell) {
  auto s = SmallOpaqueStage();
  ASSERT_EQ(s->stage.remainingBlocks, 6);
  test::BreakCell(*s, 1, 0);
  EXPECT_EQ(Cell(*s, 1, 0), kCellEmpty);
  EXPECT_EQ(s->stage.remainingBlocks, 5);
  // The last row is 56 pixels tall: erasing there stays inside the picture.
  test::BreakCell(*s, 2, 1);
  EXPECT_EQ(s->stage.remainingBlocks, 4);
  ExpectCleared(s->fgImage, {{64, 0, 128, 64}, {128, 64, 192, 120}});
}

TEST(BreakCellTest, DestroyBlockIgnoresEmptyCellsAndCellsOutsideTheMap) {
  auto s = SmallOpaqueStage();
  test::BreakCell(*s, 0, 0);
  test::BreakCell(*s, 0, 0);  // already empty: no second count
  // Each of these is one step past a different side of the 3 x 2 map. The total stays at 5, with
  // only the first break of (0, 0) counted.
  for (auto [c, r] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {3, 0}, {0, 2}}) test::BreakCell(*s, c, r);
  EXPECT_EQ(s->stage.remainingBlocks, 5);
  ExpectCleared(s->fgImage, {{0, 0, 64, 64}});
}

TEST(BreakCellTest, ImagePartsClearSilentlyWithoutCounting) {
  // Two full cells side by side: 1 opaque pixel of 4096 makes image parts, and 500 is above the
  // limit of 409.6 and makes a block.
  platform::Picture p = MakePicture(128, 64);
  SetPixel(p, 5, 5, 255);         // cell (0, 0): image parts
  FillOpaque(p, 64, 0, 64, 500);  // cell (1, 0): block
  auto s = MakeStage(BuildBlockMap(p));
  s->fgImage = platform::Image::FromPicture(p);
  ASSERT_EQ(s->stage.blockMap, BlockMap({{2, 1}}));
  test::ClearImageParts(*s, 0, 0);
  test::ClearImageParts(*s, 5, 5);  // outside: nothing
  EXPECT_EQ(s->stage.blockMap, BlockMap({{0, 1}}));
  // Clearing image parts leaves the count alone, because they were not in it to begin with.
  EXPECT_EQ(s->stage.remainingBlocks, 1);
  const auto px = s->fgImage.ReadPixels();
  EXPECT_EQ(test::PixelAt(px, 128, 5, 5), (test::Rgba{0, 0, 0, 0}));
  EXPECT_EQ(test::PixelAt(px, 128, 64, 0), (test::Rgba{255, 255, 255, 255}));
}

// Erasing has to write into the existing pixel storage. If it gave fgImage a new picture instead,
// the earlier copy would stay fully white and this check would fail.
TEST(BreakCellTest, ErasingSharesPixelsWithEveryCopyOfTheForeground) {
  auto s = SmallOpaqueStage();
  const platform::Image drawnEarlier = s->fgImage;  // a copy taken before the break shares the pixels
  test::BreakCell(*s, 0, 1);
  ExpectCleared(drawnEarlier, {{0, 64, 64, 120}});
}

// ---- Building the screen from the real assets ----

bool StageAssetsPresent() { return test::TestServices().assets.ReadFile("assets/01/game_front_image.png").ok(); }

// Builds scenes from the asset files through the shared test services. The tests are skipped when
// the foreground of stage 01 cannot be read.
class NewGameSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!StageAssetsPresent()) GTEST_SKIP() << "stage assets not in this build";
  }
  // Overrides live in the shared services and outlast a single test. Clearing them here also
  // covers a test that an ASSERT ended early, so a faked missing file does not reach the next one.
  void TearDown() override { test::TestServices().assets.ClearOverridesForTest(); }
};

TEST_F(NewGameSceneTest, BuildsEveryStageInItsStartingState) {
  for (const std::string code : {"01", "02", "03", "04", "05", "06"}) {
    SCOPED_TRACE(code);
    auto scene = NewGameScene(test::TestServices(), code);
    auto* g = dynamic_cast<GameScene*>(scene.get());
    // A failed load yields an ErrorScene instead of a GameScene, so its message is added to the
    // failure output to name the picture at fault.
    ASSERT_NE(g, nullptr) << (dynamic_cast<ErrorScene*>(scene.get()) ? dynamic_cast<ErrorScene*>(scene.get())->message
                                                                     : "");
    const std::int64_t speed = code == "06" ? 11 : 9;
    EXPECT_EQ(g->stage.ballSpeed, speed);
    EXPECT_EQ(g->stage.ballVX, speed);
    EXPECT_EQ(g->stage.ballVY, speed);
    EXPECT_EQ(g->stage.ballSpeedAdditional, 3);
    EXPECT_EQ(g->stage.lives, 4);
    EXPECT_EQ(g->stage.gameState, 0);
    EXPECT_EQ(g->stage.panelX, 960);
    EXPECT_EQ(g->stage.gameCode, code);
    EXPECT_EQ(g->stage.blockCols, 30);
    EXPECT_EQ(g->stage.blockRows, 17);
    ASSERT_EQ(g->stage.blockMap.size(), 17u);
    for (const auto& row : g->stage.blockMap) ASSERT_EQ(row.size(), 30u);
    // The expected number is recounted from the map instead of being written down, so the check
    // holds for whatever the stage's foreground looks like.
    std::int64_t blocks = 0;
    for (const auto& row : g->stage.blockMap) blocks += std::count(row.begin(), row.end(), kCellBlock);
    EXPECT_EQ(g->stage.remainingBlocks, blocks);
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(g->ballImage.Width(), 44);
    EXPECT_EQ(g->superBallImage.Height(), 44);
    EXPECT_EQ(g->panelImage.Width(), 240);
    EXPECT_EQ(g->panelHitImage.Height(), 32);
    EXPECT_EQ(g->fgImage.Width(), 1920);
    EXPECT_EQ(g->fgImage.Height(), 1080);
    EXPECT_EQ(g->animeSprite.has_value(), code == "01");
    EXPECT_EQ(g->stage.animeSheet, code == "01" ? 2 : 0);
    EXPECT_EQ(g->stage.animeInterval, code == "01" ? 180 : 0);
    EXPECT_EQ(g->stage.animeSpeed, code == "01" ? 10 : 0);
    // Only stage 01 has this sprite; for the others the optional is empty and must not be
    // dereferenced.
    if (g->animeSprite) {
      EXPECT_EQ(g->animeSprite->x, 989);
      EXPECT_EQ(g->animeSprite->y, 86);
      EXPECT_EQ(g->animeSprite->imageWidth, 400);
    }
  }
}

TEST_F(NewGameSceneTest, BlockMapMatchesTheForegroundsAlpha) {
  auto picture = test::TestServices().assets.LoadImage("assets/03/game_front_image.png");
  ASSERT_TRUE(picture.ok());
  auto scene = NewGameScene(test::TestServices(), "03");
  auto* g = dynamic_cast<GameScene*>(scene.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->stage.blockMap, BuildBlockMap(picture.value()));
}

// The code itself is not rejected: building goes on until a picture has to be opened, and the
// background is the one reported.
TEST_F(NewGameSceneTest, UnknownStageCodeUsesTheDefaultSettingsUntilItsPicturesAreMissing) {
  auto scene = NewGameScene(test::TestServices(), "07");
  auto* e = dynamic_cast<ErrorScene*>(scene.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->message, "Failed to load background image: open assets/07/game_back_image.jpg: file does not exist");
}

struct LoadFailureCase {
  const char* path;
  const char* prefix;
};

// Stage 01 is used because it is the only one of the six stages with an anime sprite, so all seven
// pictures can be made to fail.
TEST_F(NewGameSceneTest, EachPictureFailureEndsWithItsOwnPrefix) {
  const LoadFailureCase cases[] = {
      {"assets/01/game_back_image.jpg", "Failed to load background image: "},
      {"assets/01/game_front_image.png", "Failed to load foreground image: "},
      {"assets/boll_image.png", "Failed to load ball image: "},
      {"assets/panel_image.png", "反射板画像の読み込みに失敗: "},
      {"assets/start_button.png", "Failed to load start button image: "},
      {"assets/life_image.png", "Failed to load lives image: "},
      {"assets/01/game_anime_image.jpg", "Failed to load anime image: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Missing file.
    test::TestServices().assets.OverrideForTest(c.path, std::nullopt);
    auto missing = NewGameScene(test::TestServices(), "01");
    auto* e = dynamic_cast<ErrorScene*>(missing.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->message, std::string(c.prefix) + "open " + c.path + ": file does not exist");
    // Bytes that are no picture.
    test::TestServices().assets.OverrideForTest(c.path, std::vector<std::uint8_t>{'n', 'o', 'p', 'e'});
    // The second override replaces the first for the same path. The file now opens but cannot be
    // decoded, so the message carries the decoder's error and no path.
    auto garbage = NewGameScene(test::TestServices(), "01");
    e = dynamic_cast<ErrorScene*>(garbage.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->message, std::string(c.prefix) + "image: unknown format");
    // Needed before the next path: with the background still broken, for example, later rounds
    // could report that failure instead of their own.
    test::TestServices().assets.ClearOverridesForTest();
  }
}

// Unlike a picture, missing music does not lead to an ErrorScene. Output is captured around the
// construction because the message is printed there, and the exact comparison also rules out any
// other output.
TEST_F(NewGameSceneTest, MissingMusicIsPrintedAndTheStageStillPlays) {
  test::TestServices().assets.OverrideForTest("assets/02/game_bgm.mp3", std::nullopt);
  ::testing::internal::CaptureStdout();
  auto scene = NewGameScene(test::TestServices(), "02");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(dynamic_cast<GameScene*>(scene.get()), nullptr);
  EXPECT_EQ(out, "BGMの読み込みに失敗: open assets/02/game_bgm.mp3: file does not exist\n");
}

}  // namespace
}  // namespace tessarine
