// The quit keys, the window keys and the Game's tick and frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main.h"
#include "platform/input.h"
#include "screens/scene.h"
#include "support/test_support.h"

namespace tessarine {
namespace {

using platform::Key;
using test::Idle;
using test::TestWindow;
using test::WithHeld;
using test::WithPressed;

// A sequence of ticks: for each, the input of that tick.
using Ticks = std::vector<platform::InputState>;

struct QuitCase {
  std::string name;
  Ticks ticks;
  // Expected flag after the last tick of the sequence; a true case does not say which tick raised
  // it.
  bool quits;
};

class QuitKeys : public ::testing::TestWithParam<QuitCase> {};

// Feeds the ticks to HandleQuit one by one on the same services and reads the flag once, after the
// last of them.
TEST_P(QuitKeys, SetShouldQuitOnlyWhenWGoesDownWithControlOrMetaHeld) {
  for (const auto& in : GetParam().ticks) {
    test::SetInput(in);
    HandleQuit(test::TestServices());
  }
  EXPECT_EQ(test::TestServices().quitRequested, GetParam().quits);
}

// The modifier may already be held or go down in the same tick as W, but W itself has to go down
// while it is there. In WHeldThenControl, W goes down alone in tick one and is merely held when
// Control arrives in tick two, so nothing quits.
INSTANTIATE_TEST_SUITE_P(
    Chords, QuitKeys,
    ::testing::Values(
        QuitCase{"ControlThenW", {WithPressed(Idle(), {Key::LeftControl}), WithPressed(WithHeld(Idle(), {Key::LeftControl}), {Key::W})}, true},
        QuitCase{"RightControlThenW", {WithPressed(WithHeld(Idle(), {Key::RightControl}), {Key::W})}, true},
        QuitCase{"ControlAndWInOneTick", {WithPressed(Idle(), {Key::LeftControl, Key::W})}, true},
        QuitCase{"MetaThenW", {WithPressed(WithHeld(Idle(), {Key::LeftMeta}), {Key::W})}, true},
        QuitCase{"RightMetaThenW", {WithPressed(WithHeld(Idle(), {Key::RightMeta}), {Key::W})}, true},
        QuitCase{"WHeldThenControl", {WithPressed(Idle(), {Key::W}), WithPressed(WithHeld(Idle(), {Key::W}), {Key::LeftControl})}, false},
        QuitCase{"AltW", {WithPressed(WithHeld(Idle(), {Key::LeftAlt}), {Key::W})}, false},
        QuitCase{"ShiftW", {WithPressed(WithHeld(Idle(), {Key::LeftShift}), {Key::W})}, false},
        QuitCase{"WAlone", {WithPressed(Idle(), {Key::W})}, false},
        QuitCase{"ControlAlone", {WithPressed(Idle(), {Key::LeftControl})}, false}),
    [](const auto& info) { return info.param.name; });

// Window states for the window-key table.
enum class State { Normal, Maximized, Fullscreen, FullscreenAndMaximized, Minimized };

struct WindowCase {
  std::string name;
  State before;
  std::vector<Key> keys;  // going down in one tick
  bool fullscreenAfter;
  bool maximizedAfter;
};

class WindowKeys : public ::testing::TestWithParam<WindowCase> {};

// Puts the fake window into the starting state, sends all keys of the case in a single tick, and
// compares both flags after one HandleWindowRestore call.
TEST_P(WindowKeys, F11TogglesAndEscapeRestoresAnExpandedWindow) {
  const auto& c = GetParam();
  auto& window = TestWindow();
  // The combined state sets both this flag and the maximized one, so a window can be fullscreen
  // with a maximized state underneath.
  window.fullscreen = c.before == State::Fullscreen || c.before == State::FullscreenAndMaximized;
  window.maximized = c.before == State::Maximized || c.before == State::FullscreenAndMaximized;
  window.minimized = c.before == State::Minimized;
  platform::InputState in = Idle();
  // Each key is added to the input built so far; starting from Idle() again would drop the earlier
  // key of a two-key case.
  for (Key k : c.keys) in = WithPressed(in, {k});
  test::SetInput(in);

  HandleWindowRestore(test::TestServices());

  EXPECT_EQ(window.fullscreen, c.fullscreenAfter);
  EXPECT_EQ(window.maximized, c.maximizedAfter);
  // In a normal window a needless restore would leave both flags false and pass the checks above,
  // so the calls are counted as well.
  EXPECT_EQ(window.illegalRestores, 0) << "restore called on a window that is neither maximised nor minimised";
}

// The two-key rows fix the order: F11 acts first, then Escape sees its result. From
// FullscreenAndMaximized, F11 clears fullscreen and Escape then restores the maximized window,
// giving false, false. With Escape first, F11 would re-enter fullscreen and the row would end
// true, true.
INSTANTIATE_TEST_SUITE_P(
    States, WindowKeys,
    ::testing::Values(
        WindowCase{"EscapeInNormalWindowDoesNothing", State::Normal, {Key::Escape}, false, false},
        WindowCase{"EscapeLeavesFullscreen", State::Fullscreen, {Key::Escape}, false, false},
        WindowCase{"EscapeLeavesFullscreenFirstWhenAlsoMaximized", State::FullscreenAndMaximized, {Key::Escape}, false, true},
        WindowCase{"EscapeRestoresMaximized", State::Maximized, {Key::Escape}, false, false},
        WindowCase{"EscapeLeavesMinimizedAlone", State::Minimized, {Key::Escape}, false, false},
        WindowCase{"F11EntersFullscreen", State::Normal, {Key::F11}, true, false},
        WindowCase{"F11LeavesFullscreen", State::Fullscreen, {Key::F11}, false, false},
        WindowCase{"F11AndEscapeInNormalWindowEndAsBegun", State::Normal, {Key::F11, Key::Escape}, false, false},
        WindowCase{"F11AndEscapeInFullscreenLeaveFullscreenOnly", State::Fullscreen, {Key::F11, Key::Escape}, false, false},
        WindowCase{"F11AndEscapeInFullscreenMaximizedRestore", State::FullscreenAndMaximized, {Key::F11, Key::Escape}, false, false}),
    [](const auto& info) { return info.param.name; });

TEST(WindowKeys, SecondEscapeRestoresAWindowStillMaximizedAfterFullscreen) {
  auto& window = TestWindow();
  window.fullscreen = true;
  window.maximized = true;
  test::SetInput(WithPressed(Idle(), {Key::Escape}));
  HandleWindowRestore(test::TestServices());
  EXPECT_FALSE(window.fullscreen);
  EXPECT_TRUE(window.maximized);
  // The input is not set again, so Escape still counts as pressed and this call acts as a second
  // press.
  HandleWindowRestore(test::TestServices());
  EXPECT_FALSE(window.maximized);
}

// A screen that records its calls and can hand over to a successor.
class ProbeScene : public Scene {
 public:
  // The log is borrowed, not owned: it must outlive the scene, which is why the tests declare it
  // before the Game.
  ProbeScene(Services& services, std::vector<std::string>* log, std::string name, bool handOver = false)
      : Scene(services), log_(log), name_(std::move(name)), handOver_(handOver) {}
  void Draw(platform::Image& /*screen*/) override { log_->push_back(name_ + ".Draw"); }
  // Returning null keeps the current screen. The successor shares the log and leaves handOver at
  // false, so the chain ends after one change: "A" yields "A'", which stays.
  std::unique_ptr<Scene> Update() override {
    log_->push_back(name_ + ".Update");
    if (handOver_) return std::make_unique<ProbeScene>(services, log_, name_ + "'");
    return nullptr;
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
  bool handOver_;
};

// Update returns true to end the loop; the empty log proves that the probe was never reached in
// that tick.
TEST(GameTick, QuitKeysEndTheLoopBeforeTheScreenUpdates) {
  std::vector<std::string> log;
  Game game(test::TestServices());
  game.scene = std::make_unique<ProbeScene>(test::TestServices(), &log, "A");
  test::SetInput(WithPressed(WithHeld(Idle(), {Key::LeftControl}), {Key::W}));
  EXPECT_TRUE(game.Update(test::TestServices().input));
  EXPECT_TRUE(log.empty());
}

// The first tick runs only A.Update, which hands over to A'; the second tick and the draw then
// reach A' alone. An "A.Draw" in the log would mean that the old screen was still in place.
TEST(GameTick, ASuccessorReplacesTheScreenAtOnceAndIsDrawnNext) {
  std::vector<std::string> log;
  Game game(test::TestServices());
  game.scene = std::make_unique<ProbeScene>(test::TestServices(), &log, "A", /*handOver=*/true);
  test::SetInput(Idle());
  EXPECT_FALSE(game.Update(test::TestServices().input));
  EXPECT_FALSE(game.Update(test::TestServices().input));  // two ticks in one frame: the successor is updated before any draw
  platform::Image screen;
  game.Draw(screen);
  EXPECT_EQ(log, (std::vector<std::string>{"A.Update", "A'.Update", "A'.Draw"}));
}

TEST(GameLayout, AlwaysTheLogicalScreen) {
  Game game(test::TestServices());
  // Covers sizes of the same 16:9 shape, smaller and larger, a 4:3 window and a single pixel,
  // since none of them may change the result.
  for (auto [w, h] : {std::pair{960, 540}, std::pair{800, 600}, std::pair{3840, 2160}, std::pair{1, 1}}) {
    EXPECT_EQ(game.Layout(w, h), (std::pair{1920, 1080}));
  }
}

}  // namespace
}  // namespace tessarine
