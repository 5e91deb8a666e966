// The platform side of the new controls: focus and minimise events, mouse motion, and a gamepad plugged
// in while the loop runs (SDL's virtual joystick, so no device is needed).
#include <gtest/gtest.h>

#include "platform/sdl/gamepad.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "platform/input.h"
#include "platform/loop.h"
#include "platform/internal/loop_logic.h"

namespace tessarine::platform {
namespace {

// Each row calls its events in order on a fresh accumulator. FocusLost alone gives nothing, after
// FocusGained it counts, and Minimised counts without a gain.
TEST(WindowDeactivation, FocusLostCountsOnlyAfterTheWindowHadItAndMinimisingAlwaysCounts) {
  struct Case {
    const char* name;
    std::vector<void (InputAccumulator::*)()> events;
    bool deactivated;
  };
  const Case cases[] = {
      {"focus lost by a window that never had it", {&InputAccumulator::FocusLost}, false},
      {"focus gained then lost", {&InputAccumulator::FocusGained, &InputAccumulator::FocusLost}, true},
      {"minimised", {&InputAccumulator::Minimised}, true},
      {"focus gained only", {&InputAccumulator::FocusGained}, false},
      {"mouse moved only", {&InputAccumulator::CursorMoved}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputAccumulator input;
    for (auto event : c.events) (input.*event)();
    // TakeTick hands over the flag and clears it, so the second call, with no event in between,
    // must find it down.
    EXPECT_EQ(input.TakeTick(0, 0).windowDeactivated, c.deactivated);
    EXPECT_FALSE(input.TakeTick(0, 0).windowDeactivated) << "reported to one tick only";
  }
}

TEST(StickKeys, PushingTheStickPastHalfWayPressesItsDirectionOnce) {
  InputAccumulator input;
  // 30000 of 32767 is about 0.92, well past half way; the check below asks for more than 0.85.
  input.StickMoved(30000, 0);
  InputState first = input.TakeTick(0, 0);
  EXPECT_TRUE(first.IsJustPressed(Key::PadStickRight));
  EXPECT_GT(first.stickX, 0.85);
  input.StickMoved(31000, 0);
  EXPECT_FALSE(input.TakeTick(0, 0).IsJustPressed(Key::PadStickRight)) << "still held, no new press";
  input.StickMoved(0, 0);
  // A single tick takes in both moves, back to the middle and then up, so the new press has to
  // come from the last position. Negative y is up.
  input.StickMoved(0, -30000);
  const InputState up = input.TakeTick(0, 0);
  EXPECT_FALSE(up.IsJustPressed(Key::PadStickRight));
  EXPECT_FALSE(input.TakeTick(0, 0).IsHeld(Key::PadStickRight)) << "released";
  EXPECT_TRUE(up.IsJustPressed(Key::PadStickUp));
  EXPECT_EQ(up.stickX, 0);
}

class ControlsLoopTest : public ::testing::Test {
 protected:
  // SDL's event queue belongs to the whole process: events left by one test would reach the loop
  // of the next.
  void SetUp() override { DiscardEvents(); }
  void TearDown() override { DiscardEvents(); }
};

// Ends the loop after `ticks` ticks, running `atTick(n)` before recording tick n's input.
class ScriptedGame : public LoopGame {
 public:
  bool Update(const InputState& input) override {
    // The input is stored before atTick runs, so n counts from 1 and belongs to seen[n - 1]. What
    // atTick posts can show in the next tick at the earliest.
    seen.push_back(input);
    if (atTick) atTick(static_cast<int>(seen.size()));
    // True ends the loop. A test sets ticks first: at its initial 0 the loop would end after one
    // tick.
    return static_cast<int>(seen.size()) >= ticks;
  }
  void Draw(Image&) override {}
  std::pair<int, int> Layout(int, int) override { return {kScreenWidth, kScreenHeight}; }

  int ticks = 0;
  std::function<void(int)> atTick;
  std::vector<InputState> seen;
};

TEST_F(ControlsLoopTest, WindowEventsAndMouseMotionReachTheTick) {
  ScriptedGame game;
  game.ticks = 8;
  // Posted before the loop starts, so both are due in the first tick, seen[0]; the motion must not
  // show again in seen[1].
  PostKeyEvent(Key::P, true);
  PostMouseMotionEvent(3, 0);
  game.atTick = [](int n) {
    if (n == 1) {
      PostWindowEvent(WindowChange::FocusLost);  // never had the focus: nothing
    } else if (n == 2) {
      PostWindowEvent(WindowChange::FocusGained);
      PostWindowEvent(WindowChange::FocusLost);
    }
  };
  ASSERT_FALSE(RunLoop(game, test::TestGraphics()).has_value());
  EXPECT_TRUE(game.seen[0].IsJustPressed(Key::P));
  EXPECT_TRUE(game.seen[0].cursorMoved);
  EXPECT_FALSE(game.seen[1].cursorMoved);
  // Events posted during a tick reach a later one (which, on a slow frame, may be a few ticks on).
  int deactivations = 0;
  // Index 2 is tick 3, the first that can see what tick 2 posted. A single deactivation in all
  // also means that the focus lost in tick 1, before a gain, did not count.
  for (std::size_t i = 0; i < game.seen.size(); ++i) {
    if (!game.seen[i].windowDeactivated) continue;
    ++deactivations;
    EXPECT_GE(i, 2U) << "not before the focus was gained and lost";
  }
  EXPECT_EQ(deactivations, 1);
}

TEST_F(ControlsLoopTest, FingersReachTheTickAsTouchAndTheMouseEventsSdlMakesOfThemAreLeftOut) {
  ScriptedGame game;
  game.ticks = 4;
  game.atTick = [](int n) {
    if (n == 1) {
      // Finger positions are fractions of the window: 0.5 and 0.5 give 960 and 540 on a screen of
      // 1920 by 1080. Down and up at one place make a tap.
      PostFingerEvent(FingerChange::Down, 5, 0.5, 0.5, 1000);
      PostFingerEvent(FingerChange::Up, 5, 0.5, 0.5, 1060);
    } else if (n == 2) {
      PostFingerEvent(FingerChange::Down, 6, 0.25, 0.5, 2000);
      // Half the width in one move makes a drag, which ends at 0.75 of 1920, or 1440.
      PostFingerEvent(FingerChange::Move, 6, 0.75, 0.5, 2040);
    }
  };
  ASSERT_FALSE(RunLoop(game, test::TestGraphics()).has_value());
  bool tapped = false;
  bool dragged = false;
  for (const InputState& in : game.seen) {
    EXPECT_FALSE(in.leftJustPressed) << "a touch is no click";
    EXPECT_FALSE(in.cursorMoved) << "nor a moving mouse";
    if (in.tapped) {
      tapped = true;
      EXPECT_TRUE(in.touchMode);
      EXPECT_NEAR(in.cursorX, 960, 2) << "the tap stands where the finger was, in logical pixels";
      EXPECT_NEAR(in.cursorY, 540, 2);
    }
    if (in.fingerDragging) {
      dragged = true;
      EXPECT_NEAR(in.fingerX, 1440, 2);
    }
  }
  EXPECT_TRUE(tapped);
  EXPECT_TRUE(dragged);
  EXPECT_FALSE(game.seen.front().touchMode) << "touch mode begins with the first finger";
}

TEST_F(ControlsLoopTest, AVirtualPadPluggedInDrivesTheButtonsAndTheStick) {
  VirtualPad pad;
  ASSERT_TRUE(pad.Attach());
  ScriptedGame game;
  game.ticks = 40;
  game.atTick = [&pad](int n) {
    if (n == 5) pad.SetButton(Key::PadA, true);
    if (n == 10) pad.SetButton(Key::PadA, false);
    if (n == 12) pad.SetButton(Key::PadStart, true);
    // The lowest value of the axis, which must come out as exactly -1.
    if (n == 15) pad.SetStick(-32768, 0);
    if (n == 20) pad.SetStick(0, 0);
    if (n == 25) pad.SetButton(Key::PadRightShoulder, true);
  };
  ASSERT_FALSE(RunLoop(game, test::TestGraphics()).has_value());
  pad.Detach();

  // Gives the number of the first tick that fits, counted from 1 like atTick's n, or 0 for none; 0
  // then fails the lower bounds below, such as a > 5.
  const auto firstTick = [&](const std::function<bool(const InputState&)>& pred) {
    for (std::size_t i = 0; i < game.seen.size(); ++i) {
      if (pred(game.seen[i])) return static_cast<int>(i) + 1;
    }
    return 0;
  };
  const int a = firstTick([](const InputState& in) { return in.IsJustPressed(Key::PadA); });
  EXPECT_GT(a, 5);
  EXPECT_LE(a, 8);
  EXPECT_GT(firstTick([](const InputState& in) { return in.IsJustPressed(Key::PadStart); }), 12);
  const int left = firstTick([](const InputState& in) { return in.stickX == -1; });
  // Must hold before the next line: with left at 0 the index left - 1 would wrap round to a huge
  // number.
  ASSERT_GT(left, 15);
  EXPECT_TRUE(game.seen[static_cast<std::size_t>(left) - 1].IsJustPressed(Key::PadStickLeft));
  EXPECT_GT(firstTick([](const InputState& in) { return in.IsJustPressed(Key::PadRightShoulder); }), 25);
  EXPECT_EQ(game.seen.back().stickX, 0);
}

TEST_F(ControlsLoopTest, UnpluggingAPadReleasesWhatItHeld) {
  VirtualPad pad;
  ASSERT_TRUE(pad.Attach());
  ScriptedGame game;
  game.ticks = 20;
  game.atTick = [&pad](int n) {
    if (n == 3) pad.SetButton(Key::PadRight, true);
    // The pad goes while its button is down and the script sends no release, so the unplugging
    // itself has to let the button go.
    if (n == 8) pad.Detach();
  };
  ASSERT_FALSE(RunLoop(game, test::TestGraphics()).has_value());
  pad.Detach();
  // seen[7] is the input of tick 8, stored before atTick(8) unplugged the pad, so the button is
  // still held there.
  EXPECT_TRUE(game.seen[7].IsHeld(Key::PadRight));
  EXPECT_FALSE(game.seen.back().IsHeld(Key::PadRight));
}

}  // namespace
}  // namespace tessarine::platform
