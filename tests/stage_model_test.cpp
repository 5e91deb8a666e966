// The rules on their own: a Stage stepped from lists of inputs, with no window, picture or sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "stage/stage.h"

namespace tessarine {
namespace {

BlockMap EmptyMap() { return BlockMap(17, std::vector<std::int64_t>(30, kCellEmpty)); }

TickInput Cursor(std::int32_t x, bool launch = false) {
  TickInput in;
  in.cursorX = x;
  in.launch = launch;
  return in;
}

TEST(StageModelTest, NewStageTakesTheStagesSettingsAndCountsItsBlocks) {
  BlockMap map = EmptyMap();
  map[3][4] = kCellBlock;
  map[3][5] = kCellImageParts;
  map[16][29] = kCellBlock;
  const Stage s = NewStage("06", map);
  EXPECT_EQ(s.remainingBlocks, 2);
  EXPECT_EQ(std::make_pair(s.blockCols, s.blockRows), std::make_pair(std::int64_t{30}, std::int64_t{17}));
  EXPECT_EQ(s.ballSpeed, 11);
  EXPECT_EQ(std::make_pair(s.ballVX, s.ballVY), std::make_pair(std::int64_t{11}, std::int64_t{11}));
  EXPECT_EQ(s.lives, 4);
  EXPECT_EQ(s.panelX, 960);
  EXPECT_EQ(s.animeSheet, 0);
  // Stage 01's inset runs on the stage's clock unless the stage is told to go without it.
  EXPECT_EQ(NewStage("01", map).animeSheet, 2);
  EXPECT_EQ(NewStage("01", map, false).animeSheet, 0);
}

// Launch, fly up through a column of blocks, bounce back down onto the paddle: every tick's events
// match what the rules say happens in it.
TEST(StageModelTest, StepReportsBrokenCellsSoundsAndTheWin) {
  BlockMap map = EmptyMap();
  // The ball launched from the paddle at cursor 500 has its centre at (500, 1006), moving (+9, -9): n
  // ticks later at (500 + 9n, 1006 - 9n).
  map[12][10] = kCellImageParts;  // x 640..703, y 768..831: the centre ends tick 20 at (680, 826)
  map[7][16] = kCellBlock;        // x 1024..1087, y 448..511: entered across in tick 59, at (1031, 484)
  Stage s = NewStage("02", map);
  ASSERT_EQ(s.remainingBlocks, 1);

  StepResult r = s.Step(Cursor(500));
  EXPECT_EQ(r.outcome, StageOutcome::None);
  EXPECT_EQ(std::make_pair(s.ballX, s.ballY), std::make_pair(std::int64_t{478}, std::int64_t{984}));
  r = s.Step(Cursor(500, true));
  EXPECT_EQ(s.gameState, 1);
  EXPECT_EQ(std::make_pair(s.ballX, s.ballY), std::make_pair(std::int64_t{478}, std::int64_t{984}))
      << "the launch tick does not move the ball";

  bool sawParts = false;
  int ticks = 0;
  while (r.outcome == StageOutcome::None && ticks++ < 400) {
    r = s.Step(Cursor(500));
    for (int i = 0; i < r.clearedCount; ++i) {
      const auto cell = r.cleared[static_cast<std::size_t>(i)];
      if (cell == std::make_pair(std::int64_t{10}, std::int64_t{12})) {
        sawParts = true;
        EXPECT_EQ(r.soundCount, 0) << "image parts clear silently";
      }
    }
  }
  EXPECT_TRUE(sawParts);
  EXPECT_EQ(r.outcome, StageOutcome::Win);
  ASSERT_EQ(r.clearedCount, 1);
  EXPECT_EQ(r.cleared[0], std::make_pair(std::int64_t{16}, std::int64_t{7}));
  EXPECT_EQ(ticks, 59);
  ASSERT_GE(r.soundCount, 1);
  EXPECT_EQ(r.sounds[0], StageSound::BlockBreak);
  EXPECT_EQ(s.remainingBlocks, 0);
}

TEST(StageModelTest, WallsAndPaddleSoundInTheOrderTheyAreHit) {
  Stage s = NewStage("02", EmptyMap());
  s.gameState = 1;
  // Top-left corner: left wall, then top wall, in one tick.
  s.ballX = 3;
  s.ballY = 4;
  s.ballVX = -9;
  s.ballVY = -9;
  StepResult r = s.Step(Cursor(1800));
  ASSERT_EQ(r.soundCount, 2);
  EXPECT_EQ(r.sounds[0], StageSound::PanelHit);
  EXPECT_EQ(r.sounds[1], StageSound::PanelHit);
  EXPECT_EQ(std::make_pair(s.ballX, s.ballY), std::make_pair(std::int64_t{6}, std::int64_t{5}));
}

TEST(StageModelTest, FourLostBallsLose) {
  Stage s = NewStage("03", [] {
    BlockMap m = EmptyMap();
    m[0][0] = kCellBlock;
    return m;
  }());
  StageOutcome last = StageOutcome::None;
  int lost = 0;
  for (int tick = 0; tick < 2000 && last == StageOutcome::None; ++tick) {
    // Launch, then keep the paddle at the far left while the ball drops on the right.
    const std::int64_t before = s.lives;
    last = s.Step(Cursor(tick % 200 == 0 ? 960 : 0, tick % 200 == 0)).outcome;
    if (s.lives < before) ++lost;
  }
  EXPECT_EQ(last, StageOutcome::Lose);
  EXPECT_EQ(lost, 4);
  EXPECT_EQ(s.lives, 0);
}

TEST(StageModelTest, KeysSteerUntilTheMouseMovesAndAccelerate) {
  Stage s = NewStage("02", EmptyMap());
  TickInput right;
  right.cursorX = 960;
  right.steer = true;
  right.keyDirection = 1;
  std::int64_t x = s.panelX;
  const std::int64_t speeds[] = {8, 8, 8, 8, 9, 9, 9, 9, 10};
  for (const std::int64_t speed : speeds) {
    s.Step(right);
    EXPECT_EQ(s.panelX - x, speed);
    x = s.panelX;
  }
  TickInput still = right;
  still.steer = false;
  still.keyDirection = 0;
  s.Step(still);
  EXPECT_EQ(s.panelX, x) << "the keys keep the paddle until the mouse moves";
  still.cursorMoved = true;
  s.Step(still);
  EXPECT_EQ(s.panelX, 840);
  TickInput stick = still;
  stick.cursorMoved = false;
  stick.steer = true;
  stick.stickStep = -24;
  s.Step(stick);
  EXPECT_EQ(s.panelX, 816);
}

TEST(StageModelTest, StateHashFollowsEveryFieldAndTheMap) {
  const Stage base = NewStage("01", EmptyMap());
  EXPECT_EQ(base.StateHash(), NewStage("01", EmptyMap()).StateHash());
  std::vector<Stage> changed(8, base);
  changed[0].ballX += 1;
  changed[1].ballVY = -changed[1].ballVY;
  changed[2].isSuperBall = true;
  changed[3].blockMap[16][29] = kCellImageParts;
  changed[4].lives -= 1;
  changed[5].animeCounter += 1;
  changed[6].keyPanel = true;
  changed[7].panelHit = 10;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    EXPECT_NE(changed[i].StateHash(), base.StateHash()) << "change " << i;
  }
}

}  // namespace
}  // namespace tessarine
