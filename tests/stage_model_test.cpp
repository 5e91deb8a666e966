// The rules on their own: a Stage stepped from lists of inputs, with no window, picture or sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stage/replay.h"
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

// ---- Replays ----

// A short recorded play of stage 02 over a map with one block: keys, a launch, a ball in flight.
Replay SmallReplay(std::uint32_t checkpointInterval = 1) {
  BlockMap map = EmptyMap();
  map[2][2] = kCellBlock;
  Stage s = NewStage("02", map);
  ReplayRecorder rec("9.9.9", 2, checkpointInterval);
  for (int t = 0; t < 300; ++t) {
    TickInput in = Cursor(static_cast<std::int32_t>(600 + (t / 7) * 3), t == 40);
    in.cursorMoved = t % 7 == 0;
    if (t < 10) {
      in.steer = true;
      in.keyDirection = -1;
    } else if (t < 14) {
      in.steer = true;
      in.stickStep = 17;
    }
    s.Step(in);
    rec.Add(in, s);
  }
  return rec.Finish(s);
}

std::vector<std::uint8_t> Bytes(const Replay& r) { return WriteReplay(r); }

// Puts a correct checksum back after a test changed bytes on purpose.
void Resum(std::vector<std::uint8_t>& b) {
  const std::uint64_t h = HashBytes(b.data(), b.size() - 8);
  for (int i = 0; i < 8; ++i) b[b.size() - 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> (8 * i));
}

ReplayParse Parse(const std::vector<std::uint8_t>& b) { return ParseReplay(b.data(), b.size()); }

TEST(ReplayFileTest, WrittenReplayReadsBackTheSameAndStepsToItsFinalState) {
  const Replay r = SmallReplay();
  const ReplayParse p = Parse(Bytes(r));
  ASSERT_TRUE(p.replay) << p.error;
  EXPECT_EQ(p.replay->gameVersion, "9.9.9");
  EXPECT_EQ(p.replay->stage, 2);
  EXPECT_EQ(p.replay->tickCount, 300u);
  EXPECT_EQ(p.replay->finalHash, r.finalHash);
  EXPECT_EQ(p.replay->checkpoints, r.checkpoints);
  ASSERT_EQ(p.replay->runs.size(), r.runs.size());
  for (std::size_t i = 0; i < r.runs.size(); ++i) {
    EXPECT_EQ(p.replay->runs[i].count, r.runs[i].count);
    EXPECT_TRUE(p.replay->runs[i].input == r.runs[i].input) << "run " << i;
  }
  EXPECT_LT(r.runs.size(), 150u) << "runs of the same input are stored once";

  BlockMap map = EmptyMap();
  map[2][2] = kCellBlock;
  const ReplayCheck check = CheckReplay(*p.replay, NewStage("02", map));
  EXPECT_TRUE(check.matches) << DescribeCheck(*p.replay, check);
  EXPECT_EQ(check.ticks, 300u);
}

TEST(ReplayFileTest, PictureReplaysCarryTheirBlockMap) {
  Replay r = SmallReplay();
  r.stage = kReplayPictureStage;
  r.pictureHash = 0x1234567890abcdefULL;
  r.pictureMap = EmptyMap();
  r.pictureMap[3][7] = kCellImageParts;
  r.pictureMap[16][29] = kCellBlock;
  const ReplayParse p = Parse(Bytes(r));
  ASSERT_TRUE(p.replay) << p.error;
  EXPECT_EQ(p.replay->pictureHash, r.pictureHash);
  EXPECT_EQ(p.replay->pictureMap, r.pictureMap);
  EXPECT_EQ(p.replay->StageCode(), "01");
}

// A change to the rules or to the inputs shows at the first tick where the states part.
TEST(ReplayFileTest, CheckNamesTheFirstTickWhereTheStatesDiffer) {
  BlockMap map = EmptyMap();
  map[2][2] = kCellBlock;
  for (const std::uint32_t interval : {1u, 60u}) {
    Replay r = SmallReplay(interval);
    // The launch, in tick 41, from 40 pixels further right: the ball flies elsewhere from there on.
    std::uint32_t tick = 0;
    for (std::size_t i = 0; i < r.runs.size(); ++i) {
      if (tick + r.runs[i].count >= 41) {
        ASSERT_EQ(tick + 1, 41u);
        ASSERT_TRUE(r.runs[i].input.launch);
        r.runs[i].input.cursorX += 40;
        break;
      }
      tick += r.runs[i].count;
    }
    const ReplayCheck check = CheckReplay(r, NewStage("02", map));
    EXPECT_FALSE(check.matches);
    ASSERT_TRUE(check.firstDifferent);
    EXPECT_EQ(*check.firstDifferent, interval == 1 ? 41u : 60u);
    const std::string line = DescribeCheck(r, check);
    EXPECT_NE(line.find("differs first at tick " + std::to_string(*check.firstDifferent)), std::string::npos) << line;
    if (interval == 60) {
      EXPECT_NE(line.find("checked every 60 ticks"), std::string::npos) << line;
    }
  }
  // Without checkpoints only the end can tell.
  Replay r = SmallReplay(0);
  r.finalHash ^= 1;
  const ReplayCheck check = CheckReplay(r, NewStage("02", map));
  EXPECT_FALSE(check.matches);
  EXPECT_EQ(check.firstDifferent, 300u);
}

TEST(ReplayFileTest, EveryCutShortFileIsRefused) {
  const std::vector<std::uint8_t> whole = Bytes(SmallReplay());
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    const ReplayParse p = ParseReplay(cut.data(), cut.size());
    EXPECT_FALSE(p.replay) << n << " bytes";
    EXPECT_FALSE(p.error.empty()) << n << " bytes";
  }
}

// Bad files of every kind, each with the words its message must hold.
TEST(ReplayFileTest, BadFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Replay good = SmallReplay();
  const std::vector<std::uint8_t> base = Bytes(good);
  auto edited = [&](auto edit, bool resum = true) {
    std::vector<std::uint8_t> b = base;
    edit(b);
    if (resum) Resum(b);
    return b;
  };
  auto written = [&](auto edit) {
    Replay r = good;
    edit(r);
    return Bytes(r);
  };
  // Offsets: magic 0-3, format 4-5, version length 6, "9.9.9" 7-11, stage 12, picture hash 13-20,
  // tick count 21-24, final hash 25-32, interval 33-36, run count 37-40, runs from 41.
  const std::vector<Case> cases = {
      {"empty", {}, "empty"},
      {"not a replay", edited([](auto& b) { b[0] = 'P'; }), "not a replay"},
      {"later format", edited([](auto& b) { b[4] = 2; }), "later version"},
      {"format 0", edited([](auto& b) { b[4] = 0; }), "bad header"},
      {"version text too long", edited([](auto& b) { b[6] = 200; }), "too long"},
      {"version text not text", edited([](auto& b) { b[8] = 0x07; }), "plain text"},
      {"stage 7", edited([](auto& b) { b[12] = 7; }), "stage 7"},
      {"more ticks than a replay holds", edited([](auto& b) { b[24] = 0x7f; }), "more than a replay holds"},
      {"more runs than ticks", edited([](auto& b) { b[40] = 0x01; }), "does not match"},
      {"tick count off by one", written([](Replay& r) { ++r.tickCount; }), "does not match the 300 ticks"},
      {"empty run", written([](Replay& r) { r.runs[1].count = 0; }), "bad run length"},
      {"cursor out of range", written([](Replay& r) { r.runs[2].input.cursorX = kCursorLimit + 1; }),
       "out of range in input run 3"},
      {"stick out of range", written([](Replay& r) { r.runs[0].input.stickStep = 25; }), "stick step"},
      {"unknown flags", edited([](auto& b) { b[44] |= 0x80; }), "unknown input flags"},
      {"key direction 3", edited([](auto& b) { b[44] |= 0x18; }), "unknown input flags"},
      {"a byte changed", edited([](auto& b) { b[60] ^= 0x01; }, false), "damaged"},
      {"data after the end", edited([](auto& b) { b.push_back(0); }), "after the end"},
      {"picture map of 0 columns", written([](Replay& r) {
         r.stage = kReplayPictureStage;
         r.pictureMap = BlockMap(3);
       }),
       "block map of 0 x 3"},
      {"picture map cell 3", written([](Replay& r) {
         r.stage = kReplayPictureStage;
         r.pictureMap = BlockMap(2, std::vector<std::int64_t>(2, 3));
       }),
       "cell of value 3"},
  };
  for (const Case& c : cases) {
    const ReplayParse p = Parse(c.bytes);
    EXPECT_FALSE(p.replay) << c.what;
    EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.what << ": " << p.error;
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << c.what;
  }
  // A run count that claims far more runs than the bytes hold is refused before anything is allocated.
  std::vector<std::uint8_t> b = base;
  b[21] = b[22] = 0xff;
  b[23] = 0x0c;  // 0x0cffff ticks: within the cap
  b[24] = 0;
  b[37] = b[38] = 0xff;
  b[39] = 0x0c;
  b[40] = 0;
  Resum(b);
  const ReplayParse p = Parse(b);
  EXPECT_FALSE(p.replay);
  EXPECT_NE(p.error.find("cut short"), std::string::npos) << p.error;
}

}  // namespace
}  // namespace tessarine
