// The loop's timing and input semantics, driven by a fake clock; and the real SDL loop under the dummy
// video driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "support/test_support.h"
#include "platform/input.h"
#include "platform/loop.h"
#include "platform/internal/loop_logic.h"
#include "platform/internal/screen_placement.h"
#include "platform/window.h"

namespace tessarine::platform {
namespace {

constexpr std::uint64_t kMs = 1'000'000;
constexpr std::uint64_t kTick = 1'000'000'000 / 60;

// Records the input that each tick saw; ends the loop when `endAfter` ticks have run (0: never).
class RecordingGame : public LoopGame {
 public:
  bool Update(const InputState& input) override {
    seen.push_back(input);
    if (onUpdate) onUpdate();
    return endAfter > 0 && static_cast<int>(seen.size()) >= endAfter;
  }
  void Draw(Image& screen) override {
    ++draws;
    lastScreenW = screen.Width();
    lastScreenH = screen.Height();
  }
  std::pair<int, int> Layout(int, int) override { return {kScreenWidth, kScreenHeight}; }

  std::vector<InputState> seen;
  std::function<void()> onUpdate;
  int endAfter = 0;
  int draws = 0;
  int lastScreenW = 0;
  int lastScreenH = 0;
};

TEST(TickScheduler, RunsTheTicksDueInEachFrame) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> frameTimes;  // ns since start
    std::vector<int> ticks;                 // ticks run by each frame
  };
  const Case cases[] = {
      {"one tick per frame at 60 Hz", {0, kTick, 2 * kTick, 3 * kTick}, {1, 1, 1, 1}},
      {"a frame before the next tick runs none", {0, kTick / 2, kTick}, {1, 0, 1}},
      {"a late frame catches up", {0, 3 * kTick + kMs}, {1, 3}},
      {"a stall runs the cap and drops the backlog",
       {0, 1000 * kMs, 1000 * kMs + kTick / 2, 1000 * kMs + kTick},
       {1, 4, 0, 1}},
      {"fast frames (240 Hz) tick every fourth frame", {0, 4 * kMs, 8 * kMs, 12 * kMs, 17 * kMs}, {1, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    TickScheduler scheduler(60, 4);
    scheduler.Start(0);
    std::vector<int> got;
    for (std::uint64_t t : c.frameTimes) got.push_back(scheduler.TakeDueTicks(t));
    EXPECT_EQ(got, c.ticks) << c.name;
  }
}

TEST(TickScheduler, AveragesSixtyTicksPerSecondWhateverTheFrameRate) {
  for (std::uint64_t framePeriod : {kMs * 7, kMs * 16, kTick, kMs * 17, kMs * 33, kMs * 50}) {
    TickScheduler scheduler(60, 4);
    scheduler.Start(0);
    std::uint64_t ticks = 0;
    std::uint64_t last = 0;
    for (std::uint64_t t = 0; t < 10'000 * kMs; t += framePeriod) {
      ticks += static_cast<std::uint64_t>(scheduler.TakeDueTicks(t));
      last = t;
    }
    // Exactly the ticks whose time has come by the last frame (one at 0, then one per 1/60 s).
    EXPECT_EQ(ticks, last / kTick + 1) << "frame period " << framePeriod / kMs << " ms";
    EXPECT_NEAR(static_cast<double>(ticks), 600, 3) << "frame period " << framePeriod / kMs << " ms";
  }
}

TEST(TickScheduler, NextTickIsWhereTheFrameCapSleepsTo) {
  TickScheduler scheduler(60, 4);
  scheduler.Start(5 * kMs);
  EXPECT_EQ(scheduler.TakeDueTicks(5 * kMs), 1);
  EXPECT_EQ(scheduler.NextTickNs(), 5 * kMs + kTick);
  EXPECT_EQ(scheduler.TakeDueTicks(scheduler.NextTickNs()), 1);
}

// A frame-by-frame driver over the pure loop logic with a fake clock.
class LoopLogicTest : public ::testing::Test {
 protected:
  // Runs one frame at `t` (ns); returns how many ticks it ran.
  int Frame(std::uint64_t t) {
    const std::size_t before = game.seen.size();
    ended = RunDueTicks(game, scheduler, input, t, 12.5, -3.25);
    return static_cast<int>(game.seen.size() - before);
  }
  void SetUp() override { scheduler.Start(0); }

  RecordingGame game;
  TickScheduler scheduler{60, 4};
  InputAccumulator input;
  bool ended = false;
};

TEST_F(LoopLogicTest, APressInAFrameWithoutTickCountsForTheNextTick) {
  ASSERT_EQ(Frame(0), 1);
  input.KeyDown(Key::W);
  input.LeftDown();
  ASSERT_EQ(Frame(kTick / 2), 0);  // no tick: the press waits
  ASSERT_EQ(Frame(kTick), 1);
  EXPECT_TRUE(game.seen[1].IsJustPressed(Key::W));
  EXPECT_TRUE(game.seen[1].IsHeld(Key::W));
  EXPECT_TRUE(game.seen[1].leftJustPressed);
  ASSERT_EQ(Frame(2 * kTick), 1);
  EXPECT_FALSE(game.seen[2].IsJustPressed(Key::W));
  EXPECT_TRUE(game.seen[2].IsHeld(Key::W));
  EXPECT_FALSE(game.seen[2].leftJustPressed);
}

TEST_F(LoopLogicTest, SeveralTicksInOneFrameGiveThePressToTheFirstOnly) {
  ASSERT_EQ(Frame(0), 1);
  input.KeyDown(Key::LeftControl);
  input.KeyDown(Key::F11);
  input.KeyUp(Key::F11);
  input.LeftDown();
  ASSERT_EQ(Frame(3 * kTick), 3);
  const InputState& first = game.seen[1];
  EXPECT_TRUE(first.IsJustPressed(Key::F11));
  EXPECT_TRUE(first.IsJustPressed(Key::LeftControl));
  EXPECT_TRUE(first.leftJustPressed);
  for (std::size_t i : {2U, 3U}) {
    EXPECT_FALSE(game.seen[i].IsJustPressed(Key::F11)) << "tick " << i;
    EXPECT_FALSE(game.seen[i].IsHeld(Key::F11)) << "released: tick " << i;
    EXPECT_FALSE(game.seen[i].IsJustPressed(Key::LeftControl)) << "tick " << i;
    EXPECT_TRUE(game.seen[i].IsHeld(Key::LeftControl)) << "still down: tick " << i;
    EXPECT_FALSE(game.seen[i].leftJustPressed) << "tick " << i;
  }
}

TEST_F(LoopLogicTest, PressedAndReleasedWithinATickCountsAsHeldForThatTickOnly) {
  ASSERT_EQ(Frame(0), 1);
  input.KeyDown(Key::Escape);
  input.KeyUp(Key::Escape);
  ASSERT_EQ(Frame(kTick), 1);
  EXPECT_TRUE(game.seen[1].IsJustPressed(Key::Escape));
  EXPECT_TRUE(game.seen[1].IsHeld(Key::Escape));
  ASSERT_EQ(Frame(2 * kTick), 1);
  EXPECT_FALSE(game.seen[2].IsHeld(Key::Escape));
}

TEST_F(LoopLogicTest, AModifierReleasedTogetherWithTheLetterStillCountsAsHeld) {
  input.KeyDown(Key::LeftControl);
  ASSERT_EQ(Frame(0), 1);
  input.KeyDown(Key::W);  // W goes down, then both come up before the next tick
  input.KeyUp(Key::W);
  input.KeyUp(Key::LeftControl);
  ASSERT_EQ(Frame(kTick), 1);
  EXPECT_TRUE(game.seen[1].IsJustPressed(Key::W));
  EXPECT_TRUE(game.seen[1].IsHeld(Key::LeftControl));
  ASSERT_EQ(Frame(2 * kTick), 1);
  EXPECT_FALSE(game.seen[2].IsHeld(Key::LeftControl)) << "released before this tick began";
}

TEST_F(LoopLogicTest, HoldingAKeyIsNotANewPress) {
  input.KeyDown(Key::D);
  ASSERT_EQ(Frame(0), 1);
  input.KeyDown(Key::D);  // already down: no second press
  ASSERT_EQ(Frame(kTick), 1);
  EXPECT_TRUE(game.seen[0].IsJustPressed(Key::D));
  EXPECT_FALSE(game.seen[1].IsJustPressed(Key::D));
  EXPECT_TRUE(game.seen[1].IsHeld(Key::D));
  // Release and press again between two ticks: a new press.
  input.KeyUp(Key::D);
  input.KeyDown(Key::D);
  ASSERT_EQ(Frame(2 * kTick), 1);
  EXPECT_TRUE(game.seen[2].IsJustPressed(Key::D));
}

TEST_F(LoopLogicTest, EachTickSeesTheCursorAndCanEndTheLoop) {
  game.endAfter = 2;
  ASSERT_EQ(Frame(0), 1);
  EXPECT_FALSE(ended);
  EXPECT_EQ(Frame(4 * kTick), 1) << "the tick that asks to end is the last one run";
  EXPECT_TRUE(ended);
  EXPECT_DOUBLE_EQ(game.seen[0].cursorX, 12.5);
  EXPECT_DOUBLE_EQ(game.seen[0].cursorY, -3.25);
}

// A window system on a fake clock: key presses arrive at given times, frames show a change at given
// ticks, and every sleep and wait only moves the clock.
class FakePlatform : public LoopPlatform {
 public:
  struct Press {
    std::uint64_t at;
    Key key;
  };
  FakePlatform(RecordingGame& game, std::vector<Press> presses, std::vector<std::size_t> changingTicks, bool canWait)
      : game_(game), presses_(std::move(presses)), changingTicks_(std::move(changingTicks)), canWait_(canWait) {}

  std::uint64_t NowNs() override { return now_; }
  Events HandleEvents(InputAccumulator& input) override {
    Events found = Events::None;
    while (next_ < presses_.size() && presses_[next_].at <= now_) {
      input.KeyDown(presses_[next_].key);
      input.KeyUp(presses_[next_].key);
      ++next_;
      found = Events::Some;
    }
    return found;
  }
  std::string Failure() const override { return {}; }
  void Cursor(double& x, double& y) override { x = y = 0; }
  bool DrawFrame() override {
    const std::size_t tick = game_.seen.size();
    frames.push_back({tick, now_});
    return std::find(changingTicks_.begin(), changingTicks_.end(), tick) == changingTicks_.end();
  }
  void SleepUntil(std::uint64_t ns) override {
    ++wakes;
    now_ = std::max(now_, ns);
  }
  bool CanWaitForEvents() override { return canWait_; }
  bool WaitForEvent(std::uint64_t ns) override {
    ++wakes;
    if (next_ < presses_.size() && presses_[next_].at <= ns + waitOvershoot) {
      now_ = std::max(now_, presses_[next_].at);
      return true;
    }
    now_ = std::max(now_, ns + waitOvershoot);
    return false;
  }

  std::uint64_t waitOvershoot = 0;  // how late a wait that no event cut short ends
  struct Frame {
    std::size_t ticks;  // ticks run before it
    std::uint64_t at;
  };
  std::vector<Frame> frames;
  int wakes = 0;

 private:
  RecordingGame& game_;
  std::vector<Press> presses_;
  std::vector<std::size_t> changingTicks_;
  bool canWait_;
  std::size_t next_ = 0;
  std::uint64_t now_ = 0;
};

TEST(PacedLoop, SleepingThroughStillTicksChangesNoTickAndNoFrame) {
  // Half a minute: presses at odd moments (one in the middle of a still stretch, two close together),
  // and pictures that change on their own now and then.
  const std::vector<FakePlatform::Press> presses = {{1'000 * kMs + 5 * kMs, Key::W},
                                                    {2'500 * kMs + 12 * kMs, Key::Space},
                                                    {2'500 * kMs + 13 * kMs, Key::P},
                                                    {6'000 * kMs + 16 * kMs, Key::Escape},
                                                    {9'000 * kMs + 1, Key::Enter}};
  const std::vector<std::size_t> changing = {1, 2, 3, 200, 201, 400, 450, 451, 452, 453, 520};
  constexpr int kTicks = 1800;

  RecordingGame awakeGame;
  awakeGame.endAfter = kTicks;
  FakePlatform awake(awakeGame, presses, changing, /*canWait=*/false);
  const LoopPacing pacing;
  ASSERT_EQ(RunPacedLoop(awakeGame, awake, pacing, 4), LoopEnd::Finished);

  // Waits end on time, a little late, or nearly a tick late.
  for (const std::uint64_t overshoot : {std::uint64_t{0}, 4 * kMs, kTick - kMs}) {
    SCOPED_TRACE("waits end " + std::to_string(overshoot / kMs) + " ms late");
    const std::uint64_t mostLate = static_cast<std::uint64_t>(pacing.ticksPerIdleWake - 1) * kTick + overshoot;
    RecordingGame pacedGame;
    pacedGame.endAfter = kTicks;
    FakePlatform paced(pacedGame, presses, changing, /*canWait=*/true);
    paced.waitOvershoot = overshoot;
    ASSERT_EQ(RunPacedLoop(pacedGame, paced, pacing, 4), LoopEnd::Finished);

    // The same ticks with the same input.
    ASSERT_EQ(pacedGame.seen.size(), awakeGame.seen.size());
    for (std::size_t i = 0; i < pacedGame.seen.size(); ++i) {
      EXPECT_EQ(pacedGame.seen[i].justPressed, awakeGame.seen[i].justPressed) << "tick " << i;
    }
    // Each tick drew a frame of its own, and a tick that saw a press drew it at the tick's time.
    ASSERT_EQ(paced.frames.size(), static_cast<std::size_t>(kTicks - 1));  // the last tick ends the loop
    for (std::size_t i = 0; i < paced.frames.size(); ++i) {
      const std::size_t tick = i + 1;
      ASSERT_EQ(paced.frames[i].ticks, tick);
      const std::uint64_t due = (tick - 1) * kTick;
      const auto& input = pacedGame.seen[tick - 1];
      const bool pressed = std::any_of(input.justPressed.begin(), input.justPressed.end(), [](bool b) { return b; });
      EXPECT_LE(paced.frames[i].at - due, pressed ? kMs : mostLate) << "tick " << tick;
    }
    // A change that a screen starts on its own shows no more than a wake's worth of ticks late.
    for (std::size_t tick : changing) EXPECT_LE(paced.frames[tick - 1].at - (tick - 1) * kTick, mostLate) << tick;
    // And the point of it all: far fewer wakes (each change or press keeps the loop awake for a while).
    EXPECT_LT(paced.wakes, awake.wakes / 2) << "paced " << paced.wakes << ", awake " << awake.wakes;
  }
}

TEST(WindowToLogicalPoint, MapsThroughTheUniformScaleAndMargins) {
  struct Case {
    const char* name;
    int windowW, windowH, outputW, outputH;  // window in device-independent units, output in pixels
    int x, y;
    double logicalX, logicalY;
  };
  const Case cases[] = {
      {"full size", 1920, 1080, 1920, 1080, 100, 200, 100, 200},
      {"half size", 960, 540, 960, 540, 480, 270, 960, 540},
      {"half size, fractional", 960, 540, 960, 540, 1, 1, 2, 2},
      {"4:3, top margin", 960, 720, 960, 720, 0, 0, 0, -180},
      {"4:3, bottom margin", 960, 720, 960, 720, 960, 719, 1920, 1258},
      {"21:9, left margin", 2560, 1080, 2560, 1080, 0, 540, -320, 540},
      {"high DPI: content scale 2", 960, 540, 1920, 1080, 480, 270, 960, 540},
      {"odd size", 1000, 600, 1000, 600, 500, 300, 960, 540},
  };
  for (const Case& c : cases) {
    double lx = 0;
    double ly = 0;
    WindowToLogicalPoint(c.x, c.y, c.windowW, c.windowH, c.outputW, c.outputH, 1920, 1080, lx, ly);
    EXPECT_NEAR(lx, c.logicalX, 1e-9) << c.name;
    EXPECT_NEAR(ly, c.logicalY, 1e-9) << c.name;
  }
}

TEST(SdlWindow, AFullscreenSwitchIsVisibleAtOnceAndAWindowedOneIsNotMaximised) {
  Window& window = test::TestGraphics().window();
  EXPECT_FALSE(window.IsFullscreen());
  EXPECT_FALSE(window.IsMaximized());
  window.SetFullscreen(true);
  EXPECT_TRUE(window.IsFullscreen());
  window.SetFullscreen(false);
  EXPECT_FALSE(window.IsFullscreen());
  EXPECT_FALSE(window.IsMaximized());
}

// The real loop on the test window (dummy video driver).
class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiscardEvents();
  }
  void TearDown() override { DiscardEvents(); }
};

TEST_F(RunLoopTest, KeysAndClicksReachTheTickAndUpdateEndsTheLoop) {
  RecordingGame game;
  game.endAfter = 3;
  PostKeyEvent(Key::RightControl, true);
  PostKeyEvent(Key::W, true);
  PostKeyEvent(Key::W, false);
  PostKeyEvent(Key::RightMeta, true);
  PostLeftButtonEvent(true);

  const MaybeError err = RunLoop(game, test::TestGraphics());
  ASSERT_FALSE(err.has_value()) << err->Text();
  ASSERT_EQ(game.seen.size(), 3U);
  const InputState& first = game.seen[0];
  EXPECT_TRUE(first.IsJustPressed(Key::W));
  EXPECT_TRUE(first.IsHeld(Key::W)) << "released within the tick, still held for it";
  EXPECT_TRUE(first.ControlHeld());
  EXPECT_TRUE(first.MetaHeld());
  EXPECT_FALSE(first.AltHeld());
  EXPECT_TRUE(first.leftJustPressed);
  EXPECT_FALSE(game.seen[1].IsHeld(Key::W));
  EXPECT_TRUE(game.seen[1].ControlHeld());
  EXPECT_FALSE(game.seen[1].leftJustPressed);
  EXPECT_GE(game.draws, 1) << "a draw follows each frame's ticks";
  EXPECT_EQ(game.lastScreenW, kScreenWidth);
  EXPECT_EQ(game.lastScreenH, kScreenHeight);
}

TEST_F(RunLoopTest, ClosingTheWindowEndsTheLoopWithoutError) {
  RecordingGame game;
  game.onUpdate = [] { PostQuitEvent(); };
  const MaybeError err = RunLoop(game, test::TestGraphics());
  EXPECT_FALSE(err.has_value());
  EXPECT_EQ(game.seen.size(), 1U) << "no tick runs after the close";
}

TEST_F(RunLoopTest, RunsAtSixtyTicksPerSecondEvenWhereVsyncDoesNotThrottle) {
  // The dummy driver presents instantly; without the loop's own cap 30 ticks would take ~no time.
  RecordingGame game;
  game.endAfter = 31;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(RunLoop(game, test::TestGraphics()).has_value());
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(450));
  EXPECT_LE(game.draws, 31) << "draws are capped to the tick rate";
}

}  // namespace
}  // namespace tessarine::platform

namespace tessarine::platform {
namespace {

TEST(CursorTruncation, TruncatesTowardZeroAndPinsFarOffPositions) {
  const struct {
    double in;
    int out;
  } cases[] = {{12.9, 12}, {-0.5, 0}, {-63.99, -63}, {1919.999, 1919}, {1e300, 1'000'000'000},
               {-1e300, -1'000'000'000}, {std::numeric_limits<double>::quiet_NaN(), -1'000'000'000}};
  for (const auto& c : cases) {
    InputState in;
    in.cursorX = c.in;
    in.cursorY = c.in;
    EXPECT_EQ(in.CursorXInt(), c.out) << c.in;
    EXPECT_EQ(in.CursorYInt(), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tessarine::platform
