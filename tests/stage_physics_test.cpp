// Ball and paddle physics, lives and the end of a stage, and the inset's clock, tick by tick.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/appdata.h"
#include "platform/input.h"
#include "screens/scene_error.h"
#include "screens/scene_game.h"
#include "screens/scene_lose.h"
#include "screens/scene_win.h"
#include "screens/sprite.h"
#include "stage_fixture.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

using test::Cell;
using test::Click;
using test::FilledMap;
using test::Idle;
using test::MakeStage;

// An empty full-screen map with one block in the top-left cell, far from every path below, so the stage
// is not won by accident.
BlockMap QuietMap() {
  BlockMap m = FilledMap(30, 17);
  m[0][0] = kCellBlock;
  return m;
}

std::unique_ptr<Scene> Tick(GameScene& s, const platform::InputState& in) {
  test::SetInput(in);
  return s.Update();
}

// The win screen records the clear of stage "01" in the save file before anything else; the lose screen
// never writes it. Either may come back as its own error screen while its pictures are not in this build.
bool IsWinHandOver(const std::unique_ptr<Scene>& next) {
  return next != nullptr && test::ReadFile(test::SaveFilePath()) == "100000";
}
bool IsLoseHandOver(const std::unique_ptr<Scene>& next) {
  if (next == nullptr || test::ReadFile(test::SaveFilePath()) != "000000") return false;
  if (dynamic_cast<LoseScene*>(next.get())) return true;
  auto* e = dynamic_cast<ErrorScene*>(next.get());
  return e && e->message.find("lose") != std::string::npos;
}

// Stages whose end is tested need the save folder named and a save file, as the title screen leaves them.
class StageEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppDirName("Halvenor");
    test::WriteFile(test::SaveFilePath(), "000000");
  }
};

// ---- Paddle and waiting ----

TEST(PaddleTest, FollowsTheTruncatedCursorWithinItsClamp) {
  const std::pair<double, std::int64_t> cases[] = {
      {-5000, -120},
      {-0.9, -120},
      {0, -120},
      {0.9, -120},
      {1, -119},
      {120, 0},
      {960, 840},
      {960.99, 840},
      {1919.5, 1799},
      {1920, 1800},
      {1920.5, 1800},
      {1e12, 1800},
      {std::numeric_limits<double>::quiet_NaN(), -120},
  };
  auto s = MakeStage(QuietMap());
  for (auto [cursor, panelX] : cases) {
    SCOPED_TRACE(cursor);
    EXPECT_EQ(Tick(*s, Idle(cursor, 500)), nullptr);
    EXPECT_EQ(s->stage.panelX, panelX);
    // Waiting: the ball sits centred on the paddle, its bottom at 1028.
    EXPECT_EQ(s->stage.ballX, panelX + 98);
    EXPECT_EQ(s->stage.ballY, 984);
    EXPECT_EQ(s->stage.gameState, 0);
  }
}

TEST(LaunchTest, TheClickTickDoesNotMoveTheBall) {
  auto s = MakeStage(QuietMap());
  EXPECT_EQ(Tick(*s, Click(700, 100)), nullptr);
  EXPECT_EQ(s->stage.gameState, 1);
  EXPECT_EQ(s->stage.ballX, 678);
  EXPECT_EQ(s->stage.ballY, 984);
  EXPECT_EQ(s->stage.ballVX, 9);
  EXPECT_EQ(s->stage.ballVY, -9);
  // The next tick moves it from where it rested, whatever the paddle does now.
  EXPECT_EQ(Tick(*s, Idle(200)), nullptr);
  EXPECT_EQ(s->stage.ballX, 687);
  EXPECT_EQ(s->stage.ballY, 975);
  EXPECT_EQ(s->stage.panelX, 80);
}

TEST(LaunchTest, LeavesUpAndRightWhateverTheOldVelocity) {
  auto s = MakeStage(QuietMap(), 11);
  s->stage.ballVX = -14;
  s->stage.ballVY = 8;
  Tick(*s, Click(960, 0));
  EXPECT_EQ(s->stage.ballVX, 11);
  EXPECT_EQ(s->stage.ballVY, -11);
}

TEST(LaunchTest, OnlyAPressInThisTickLaunches) {
  auto s = MakeStage(QuietMap());
  // The press that opened the stage was input of an earlier tick; the button is still down now.
  test::SetInput(Click(960, 540));
  for (int i = 0; i < 30; ++i) Tick(*s, Idle(960, 540));
  EXPECT_EQ(s->stage.gameState, 0);
  Tick(*s, Click(960, 540));
  EXPECT_EQ(s->stage.gameState, 1);
}

// ---- Paddle contact ----

struct ZoneCase {
  std::int64_t rel;
  std::int64_t vx;  // before the contact
  bool super;
  std::int64_t wantVX, wantVY;
};

TEST(PaddleContactTest, ZonesSetSpeedAngleAndTheSuperBall) {
  const ZoneCase cases[] = {
      {-22, 9, false, 12, -6},  {34, 9, false, 12, -6},  {35, 9, false, 9, -9},      {109, 9, false, 9, -9},
      {110, 9, true, 9, -9},    {120, -9, true, -9, -9}, {130, 9, true, 9, -9},      {131, 9, false, 9, -9},
      {205, -9, false, -9, -9}, {206, 9, false, 12, -6}, {206, -12, false, -12, -6}, {262, 9, false, 12, -6},
      {34, 0, false, -12, -6},  // no horizontal speed counts as leftward
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rel " << c.rel << " vx " << c.vx);
    auto s = MakeStage(QuietMap());
    s->stage.gameState = 1;
    s->stage.panelX = 500;
    s->stage.isSuperBall = !c.super;  // every contact sets the flag one way or the other
    s->stage.ballX = s->stage.panelX + c.rel - 22;
    s->stage.ballY = 1000;
    s->stage.ballVX = c.vx;
    s->stage.ballVY = 9;
    s->stage.updatePaddleCollision(44, 44, 1038);
    EXPECT_EQ(s->stage.isSuperBall, c.super);
    EXPECT_EQ(s->stage.ballVX, c.wantVX);
    EXPECT_EQ(s->stage.ballVY, c.wantVY);
    EXPECT_EQ(s->stage.ballY, 994);
    EXPECT_EQ(s->stage.panelHit, 10);
  }
}

TEST(PaddleContactTest, StageSixEdgeBounce) {
  auto s = MakeStage(QuietMap(), 11);
  s->stage.panelX = 500;
  s->stage.ballX = 500 + 10 - 22;
  s->stage.ballY = 994;
  s->stage.ballVX = -11;
  s->stage.ballVY = 11;
  s->stage.updatePaddleCollision(44, 44, 1038);
  EXPECT_EQ(s->stage.ballVX, -14);
  EXPECT_EQ(s->stage.ballVY, -8);
}

struct BandCase {
  const char* what;
  std::int64_t ballX;  // paddle at 500
  std::int64_t ballY;
  std::int64_t vy;
  bool contact;
};

TEST(PaddleContactTest, ContactBand) {
  const BandCase cases[] = {
      {"bottom edge exactly at the paddle top", 600, 994, 9, true},
      {"bottom edge one above", 600, 993, 9, false},
      {"top edge last row of the band", 600, 1053, 9, true},
      {"top edge at the band's end", 600, 1054, 9, false},
      {"moving up through the band", 600, 1000, -9, false},
      {"right edge exactly at the paddle's left", 456, 1000, 9, true},
      {"right edge one left of the paddle", 455, 1000, 9, false},
      {"left edge exactly at the paddle's right", 740, 1000, 9, true},
      {"left edge one right of the paddle", 741, 1000, 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = MakeStage(QuietMap());
    s->stage.panelX = 500;
    s->stage.ballX = c.ballX;
    s->stage.ballY = c.ballY;
    s->stage.ballVX = 9;
    s->stage.ballVY = c.vy;
    s->stage.updatePaddleCollision(44, 44, 1038);
    EXPECT_EQ(s->stage.panelHit, c.contact ? 10 : 0);
    EXPECT_EQ(s->stage.ballY, c.contact ? 994 : c.ballY);
    EXPECT_EQ(s->stage.ballVY < 0, c.contact || c.vy < 0);
  }
}

TEST(PaddleContactTest, HitPaddleShowsForTheContactTickAndNineMore) {
  auto s = MakeStage(QuietMap());
  s->stage.gameState = 1;
  s->stage.ballX = 938;
  s->stage.ballY = 985;  // moves to 994: bottom edge at the paddle's top this tick
  s->stage.ballVX = 9;
  s->stage.ballVY = 9;
  const platform::InputState cursor = Idle(960);
  Tick(*s, cursor);
  EXPECT_EQ(s->stage.panelHit, 10);
  EXPECT_TRUE(s->stage.isSuperBall);  // rel 22 + 947 - 840 = 129
  std::vector<std::int64_t> seen;
  for (int i = 0; i < 11; ++i) {
    Tick(*s, cursor);
    seen.push_back(s->stage.panelHit);
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0}));
}

TEST(PaddleContactTest, HitPaddleCountdownPausesWhileWaiting) {
  // The countdown runs at the start of each playing tick only: waiting ticks, the launch tick included,
  // leave it where it stands, and the first playing tick takes one off.
  auto s = MakeStage(QuietMap());
  s->stage.panelHit = 7;
  for (int i = 0; i < 5; ++i) {
    Tick(*s, Idle(960));
    EXPECT_EQ(s->stage.panelHit, 7) << "waiting tick " << i + 1;
  }
  Tick(*s, Click(960, 540));
  EXPECT_EQ(s->stage.gameState, 1);
  EXPECT_EQ(s->stage.panelHit, 7) << "the launch tick";
  Tick(*s, Idle(960));
  EXPECT_EQ(s->stage.panelHit, 6) << "the first playing tick";
}

// ---- Walls and the bottom edge ----

struct WallCase {
  std::int64_t x, y, vx, vy;
  std::int64_t wantX, wantY, wantVX, wantVY;
};

TEST(WallTest, StrictWallsMirrorThePosition) {
  const WallCase cases[] = {
      {-5, 500, -9, 9, 5, 500, 9, 9},     {0, 500, -9, 9, 0, 500, -9, 9},      {1877, 500, 9, 9, 1875, 500, -9, 9},
      {1876, 500, 9, 9, 1876, 500, 9, 9}, {500, -3, 9, -9, 500, 3, 9, 9},      {500, 0, 9, -9, 500, 0, 9, -9},
      {-4, -7, -12, -6, 4, 7, 12, 6},     {1880, -1, 12, -6, 1872, 1, -12, 6}, {500, 2000, 9, 9, 500, 2000, 9, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    auto s = MakeStage(QuietMap());
    s->stage.ballX = c.x;
    s->stage.ballY = c.y;
    s->stage.ballVX = c.vx;
    s->stage.ballVY = c.vy;
    s->stage.updateWallCollision(44, 44);
    EXPECT_EQ(std::make_pair(s->stage.ballX, s->stage.ballY), std::make_pair(c.wantX, c.wantY));
    EXPECT_EQ(std::make_pair(s->stage.ballVX, s->stage.ballVY), std::make_pair(c.wantVX, c.wantVY));
  }
}

TEST(LostBallTest, TopEdgeAt1080IsStillInPlayAnd1081IsLost) {
  auto s = MakeStage(QuietMap());
  s->stage.gameState = 1;
  s->stage.isSuperBall = true;
  s->stage.ballY = 1080;
  EXPECT_EQ(s->SceneAfter(s->stage.updateLoseOrWinTransition()), nullptr);
  EXPECT_EQ(s->stage.lives, 4);
  EXPECT_EQ(s->stage.gameState, 1);
  s->stage.ballY = 1081;
  EXPECT_EQ(s->SceneAfter(s->stage.updateLoseOrWinTransition()), nullptr);
  EXPECT_EQ(s->stage.lives, 3);
  EXPECT_EQ(s->stage.gameState, 0);
  EXPECT_FALSE(s->stage.isSuperBall);
  // Back on the paddle at the next tick.
  Tick(*s, Idle(300));
  EXPECT_EQ(std::make_pair(s->stage.ballX, s->stage.ballY), std::make_pair(std::int64_t{278}, std::int64_t{984}));
}

TEST_F(StageEndTest, LostBallIsCountedBeforeTheWinTest) {
  // No blocks left and the ball lost in the same tick: the lost ball is counted first; with lives to
  // spare the win test then still runs and wins, with the last ball the stage is lost.
  auto s = MakeStage(FilledMap(30, 17));
  s->stage.gameState = 1;
  s->stage.lives = 2;
  s->stage.isSuperBall = true;
  s->stage.ballY = 1081;
  EXPECT_TRUE(IsWinHandOver(s->SceneAfter(s->stage.updateLoseOrWinTransition())));
  EXPECT_EQ(s->stage.lives, 1);
  EXPECT_EQ(s->stage.gameState, 0);
  EXPECT_FALSE(s->stage.isSuperBall);
}

TEST_F(StageEndTest, LastBallLostInTheSameTickAsTheLastBlockLoses) {
  auto s = MakeStage(FilledMap(30, 17));  // no blocks left
  s->stage.gameState = 1;
  s->stage.lives = 1;
  s->stage.ballY = 1081;
  EXPECT_TRUE(IsLoseHandOver(s->SceneAfter(s->stage.updateLoseOrWinTransition())));
}

// ---- Through the block map ----

TEST(BlockCollisionTest, HorizontalPutBackAndTheVerticalTestUsesTheRestoredX) {
  // Cell (1, 0) is hit by the horizontal move; the vertical move then looks from the restored x, so it
  // finds (0, 1), not (1, 1).
  auto s = MakeStage({{0, 1, 0}, {1, 1, 0}});
  s->stage.ballX = 40;  // centre (62, 62)
  s->stage.ballY = 40;
  s->stage.ballVX = 9;
  s->stage.ballVY = 9;
  s->stage.updateBallMovementAndBlockCollision(44, 44);
  EXPECT_EQ(s->stage.blockMap, BlockMap({{0, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(s->stage.remainingBlocks, 1);
  EXPECT_EQ(std::make_pair(s->stage.ballX, s->stage.ballY), std::make_pair(std::int64_t{40}, std::int64_t{40}));
  EXPECT_EQ(std::make_pair(s->stage.ballVX, s->stage.ballVY), std::make_pair(std::int64_t{-9}, std::int64_t{-9}));
}

TEST(BlockCollisionTest, SuperBallBreaksBothWithoutBouncing) {
  auto s = MakeStage({{0, 1, 0}, {1, 1, 0}});
  s->stage.isSuperBall = true;
  s->stage.ballX = 40;
  s->stage.ballY = 40;
  s->stage.ballVX = 9;
  s->stage.ballVY = 9;
  s->stage.updateBallMovementAndBlockCollision(44, 44);
  EXPECT_EQ(s->stage.blockMap, BlockMap({{0, 0, 0}, {1, 0, 0}}));
  EXPECT_EQ(std::make_pair(s->stage.ballX, s->stage.ballY), std::make_pair(std::int64_t{49}, std::int64_t{49}));
  EXPECT_EQ(std::make_pair(s->stage.ballVX, s->stage.ballVY), std::make_pair(std::int64_t{9}, std::int64_t{9}));
}

TEST(BlockCollisionTest, ImagePartsClearOnlyAtTheEndOfAVerticalMove) {
  struct Case {
    const char* what;
    BlockMap map;
    BlockMap want;
  };
  // The centre goes from (62, 62) to (71, 62) horizontally, in cell (1, 0), then to (71, 71), in (1, 1).
  const Case cases[] = {
      {"horizontal pass leaves parts alone", {{0, 2}, {0, 0}}, {{0, 2}, {0, 0}}},
      {"vertical end clears parts", {{0, 0}, {0, 2}}, {{0, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = MakeStage(c.map);
    s->stage.ballX = 40;
    s->stage.ballY = 40;
    s->stage.ballVX = 9;
    s->stage.ballVY = 9;
    s->stage.updateBallMovementAndBlockCollision(44, 44);
    EXPECT_EQ(s->stage.blockMap, c.want);
    EXPECT_EQ(std::make_pair(s->stage.ballVX, s->stage.ballVY), std::make_pair(std::int64_t{9}, std::int64_t{9}));
    EXPECT_EQ(s->stage.remainingBlocks, 0);
  }
}

TEST(BlockCollisionTest, ImagePartsClearedInPassingLeaveTheCountAlone) {
  // Three blocks elsewhere; the vertical move ends in the parts cell (1, 1), which is cleared silently.
  auto s = MakeStage({{0, 0, 1}, {0, 2, 0}, {1, 0, 1}});
  ASSERT_EQ(s->stage.remainingBlocks, 3);
  s->stage.ballX = 40;  // centre (62, 62), then (71, 62) in (1, 0), then (71, 71) in (1, 1)
  s->stage.ballY = 40;
  s->stage.ballVX = 9;
  s->stage.ballVY = 9;
  s->stage.updateBallMovementAndBlockCollision(44, 44);
  EXPECT_EQ(s->stage.blockMap, BlockMap({{0, 0, 1}, {0, 0, 0}, {1, 0, 1}}));
  EXPECT_EQ(s->stage.remainingBlocks, 3);
  EXPECT_EQ(std::make_pair(s->stage.ballVX, s->stage.ballVY), std::make_pair(std::int64_t{9}, std::int64_t{9}));
}

TEST(BlockCollisionTest, SuperBallCutsThroughASolidAreaThenIsLost) {
  // Rows 0..11 solid; the super ball falls diagonally through them, past the paddle at the far left.
  BlockMap map = FilledMap(30, 17);
  for (int r = 0; r < 12; ++r) map[static_cast<std::size_t>(r)].assign(30, kCellBlock);
  auto s = MakeStage(map);
  const std::int64_t start = s->stage.remainingBlocks;
  s->stage.gameState = 1;
  s->stage.isSuperBall = true;
  s->stage.ballX = 100;
  s->stage.ballY = 100;
  s->stage.ballVX = 9;
  s->stage.ballVY = 9;
  std::set<std::pair<std::int64_t, std::int64_t>> visited;  // cells the centre stood in after a move
  int ticks = 0;
  while (s->stage.gameState == 1 && ticks < 500) {
    const std::int64_t x0 = s->stage.ballX;
    const std::int64_t y0 = s->stage.ballY;
    ASSERT_EQ(Tick(*s, Idle(0)), nullptr);
    ++ticks;
    if (s->stage.gameState == 0) break;
    visited.insert(s->stage.GetBlockIndex(x0 + 9 + 22, y0 + 22));
    visited.insert(s->stage.GetBlockIndex(x0 + 9 + 22, y0 + 9 + 22));
    ASSERT_EQ(std::make_pair(s->stage.ballVX, s->stage.ballVY), std::make_pair(std::int64_t{9}, std::int64_t{9}));
  }
  EXPECT_EQ(s->stage.lives, 3);
  EXPECT_FALSE(s->stage.isSuperBall);
  std::int64_t broken = 0;
  for (auto [c, r] : visited) {
    if (r < 12) {
      EXPECT_EQ(Cell(*s, static_cast<int>(c), static_cast<int>(r)), kCellEmpty);
      ++broken;
    }
  }
  EXPECT_GE(broken, 12);  // at least one cell in each solid row
  EXPECT_EQ(s->stage.remainingBlocks, start - broken);
}

TEST_F(StageEndTest, NoBlocksWinsOnTheFirstPlayingTick) {
  auto s = MakeStage(FilledMap(30, 17, kCellImageParts));
  ASSERT_EQ(s->stage.remainingBlocks, 0);
  EXPECT_EQ(Tick(*s, Idle(960)), nullptr);
  EXPECT_EQ(Tick(*s, Click(960, 540)), nullptr);
  EXPECT_TRUE(IsWinHandOver(Tick(*s, Idle(960))));
}

TEST(BlockCollisionTest, ZeroVelocityFallsBackToTheBaseSpeed) {
  auto s = MakeStage(QuietMap());
  s->stage.gameState = 1;
  s->stage.ballX = 500;
  s->stage.ballY = 500;
  s->stage.ballVX = 0;
  s->stage.ballVY = 0;
  Tick(*s, Idle(0));
  EXPECT_EQ(std::make_pair(s->stage.ballX, s->stage.ballY), std::make_pair(std::int64_t{509}, std::int64_t{509}));
}

// ---- Replays ----

struct Step {
  int ticks;
  platform::InputState input;
};

// Runs `script`; returns the tick number (from 1) that handed over a scene, and the scene.
std::pair<int, std::unique_ptr<Scene>> Replay(GameScene& s, const std::vector<Step>& script) {
  int tick = 0;
  for (const auto& step : script) {
    for (int i = 0; i < step.ticks; ++i) {
      ++tick;
      if (auto next = Tick(s, step.input)) return {tick, std::move(next)};
    }
  }
  return {0, nullptr};
}

TEST_F(StageEndTest, WinsASmallStageInTheTickOfTheLastBlock) {
  // Launched from the paddle at 840 the centre runs (960 + 9k, 1006 - 9k): it enters (16, 14) sideways
  // in move 8 and bounces back; heading up-left it enters (14, 13) sideways in move 16.
  // Image parts on the way are cleared in passing and never count: (15, 15) at move 1, where the centre
  // (969, 997) ends a vertical move, and (15, 14) at move 6, (1014, 952).
  BlockMap map = FilledMap(30, 17);
  map[14][16] = kCellBlock;
  map[13][14] = kCellBlock;
  map[15][15] = kCellImageParts;
  map[14][15] = kCellImageParts;
  auto s = MakeStage(map);
  auto [tick, next] = Replay(*s, {{1, Idle(960)}, {1, Click(960, 540)}, {100, Idle(960)}});
  EXPECT_EQ(test::Cell(*s, 15, 15), kCellEmpty);
  EXPECT_EQ(test::Cell(*s, 15, 14), kCellEmpty);
  EXPECT_EQ(tick, 18);
  EXPECT_TRUE(IsWinHandOver(next));
  EXPECT_EQ(s->stage.remainingBlocks, 0);
  EXPECT_EQ(s->stage.lives, 4);
  EXPECT_EQ(s->stage.ballVX, 9);  // bounced back twice
}

TEST_F(StageEndTest, LosesAfterFourBalls) {
  // Each ball leaves up-right, bounces off the right wall and the ceiling and falls far from the paddle.
  auto s = MakeStage(QuietMap());
  std::vector<std::int64_t> livesAfterEachBall;
  for (int ball = 1; ball <= 4; ++ball) {
    SCOPED_TRACE(ball);
    auto [tick, next] = Replay(*s, {{1, Click(960, 540)}, {400, Idle(0)}});
    if (ball < 4) {
      ASSERT_EQ(next, nullptr);
      livesAfterEachBall.push_back(s->stage.lives);
      EXPECT_EQ(s->stage.gameState, 0);
    } else {
      EXPECT_GT(tick, 100);
      EXPECT_TRUE(IsLoseHandOver(next));
      EXPECT_EQ(s->stage.lives, 0);
    }
  }
  EXPECT_EQ(livesAfterEachBall, (std::vector<std::int64_t>{3, 2, 1}));
}

// ---- The inset's clock ----

std::unique_ptr<GameScene> StageWithInset() {
  auto s = MakeStage(QuietMap());
  s->animeSprite = NewSprite(platform::Image::Blank(800, 400), 2);
  s->animeSprite->x = 989;
  s->animeSprite->y = 86;
  s->stage.animeSheet = 2;
  s->stage.animeInterval = 180;
  s->stage.animeSpeed = 10;
  return s;
}

TEST(InsetClockTest, StageOneRunsTwentyTicksOfEveryTwoHundred) {
  struct Seen {
    bool playing;
    std::int64_t frame;
  };
  auto s = StageWithInset();
  std::vector<Seen> byTick(1);  // byTick[t]: after tick t
  for (int t = 1; t <= 600; ++t) {
    // Launch at tick 50; the ball is lost at some point and waits again: the clock does not care.
    Tick(*s, t == 50 || t == 300 ? Click(960, 540) : Idle(0));
    byTick.push_back({s->stage.animePlaying, s->animeSprite->currentFrame});
  }
  ASSERT_LT(s->stage.lives, 4);  // a ball was lost on the way
  for (int t = 1; t <= 600; ++t) {
    const int phase = (t - 180) % 200;
    const bool running = t >= 180 && phase < 20;
    SCOPED_TRACE(t);
    ASSERT_EQ(byTick[static_cast<std::size_t>(t)].playing, running);
    if (running) {
      ASSERT_EQ(byTick[static_cast<std::size_t>(t)].frame, phase < 10 ? 0 : 1);
    }
  }
}

TEST(InsetClockTest, SpeedBelowOneFreezesTheFirstFrame) {
  auto s = StageWithInset();
  s->stage.animeSpeed = 0;
  for (int t = 0; t < 500; ++t) Tick(*s, Idle(0));
  EXPECT_TRUE(s->stage.animePlaying);
  EXPECT_EQ(s->stage.animeFrame, 0);
}

TEST(InsetClockTest, NoSpriteNoClock) {
  auto s = MakeStage(QuietMap());
  s->stage.animeInterval = 180;
  for (int t = 0; t < 300; ++t) Tick(*s, Idle(0));
  EXPECT_EQ(s->stage.animeCounter, 0);
  EXPECT_FALSE(s->stage.animePlaying);
}

}  // namespace
}  // namespace tessarine
