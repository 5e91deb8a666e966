// Pause, the keyboard and pad paddle, the launch keys and the hidden cursor in a stage.
#include <gtest/gtest.h>

#include <memory>

#include "app/main.h"
#include "platform/input.h"
#include "platform/internal/loop_logic.h"
#include "screens/scene_error.h"
#include "screens/scene_game.h"
#include "screens/sprite.h"
#include "stage_fixture.h"
#include "support/test_support.h"

namespace tessarine::test {
namespace {

using platform::InputState;
using platform::Key;

// Update takes no arguments, so the input must be set before the call. The result is the scene to
// change to, or null while this one stays.
std::unique_ptr<Scene> Tick(Scene& scene, const InputState& in) {
  test::SetInput(in);
  return scene.Update();
}

InputState Deactivated() {
  InputState in = Idle(960, 500);
  in.windowDeactivated = true;
  return in;
}

// A new x alone does not count as a mouse movement: the flag is what takes the paddle back from
// the keys or the stick. Idle at another x leaves it unset, and the paddle tests rely on that
// difference.
InputState MouseMovedTo(double x) {
  InputState in = Idle(x, 500);
  in.cursorMoved = true;
  return in;
}

// A stage over an empty map plus one block far away (so it never ends), with the inset of stage 01. The
// block sits in the bottom row, below the paddle's line: a ball breaks it only after it has passed the
// paddle. (In the top-right corner the ball bounced from the paddle broke it at the first climb, and the
// stage was over and let go of its pictures.)
std::unique_ptr<GameScene> Stage() {
  auto map = FilledMap(30, 17);
  map[16][0] = kCellBlock;
  auto s = MakeStage(std::move(map));
  s->animeSprite = NewSprite(platform::Image::Blank(800, 400), 2);
  s->stage.animeSheet = 2;
  // StageInPlay(185) in the pause test depends on this interval: 185 ticks of play are just enough
  // to have the inset running. A longer interval would fail that test's animePlaying check.
  s->stage.animeInterval = 180;
  s->stage.animeSpeed = 10;
  return s;
}

// A stage in play: launched with a click at x = 960, then `ticks` ticks with the cursor still.
std::unique_ptr<GameScene> StageInPlay(int ticks) {
  auto s = Stage();
  Tick(*s, Click(960, 500));
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function returning
  // void.
  for (int i = 0; i < ticks; ++i) EXPECT_EQ(Tick(*s, Idle(960, 500)), nullptr) << "the stage ended at tick " << i;
  return s;
}

// What a pause must hold still.
struct Snapshot {
  std::int64_t ballX, ballY, ballVX, ballVY, panelX, lives, gameState, animeCounter, animeFrame;
  bool animePlaying;
  // The default comparison covers each member, so a field added here is checked as soon as Of
  // fills it.
  bool operator==(const Snapshot&) const = default;
};
// The values are matched to the members by position. Nearly all of them are 64-bit integers, so
// two swapped entries would still compile.
Snapshot Of(const GameScene& s) {
  return {s.stage.ballX, s.stage.ballY,     s.stage.ballVX,       s.stage.ballVY,     s.stage.panelX,
          s.stage.lives, s.stage.gameState, s.stage.animeCounter, s.stage.animeFrame, s.stage.animePlaying};
}

struct PauseTrigger {
  const char* name;
  InputState input;
};
const PauseTrigger kTriggers[] = {
    {"P", WithPressed(Idle(960, 500), {Key::P})},
    {"pad Start", WithPressed(Idle(960, 500), {Key::PadStart})},
    {"focus lost or minimised", Deactivated()},
};

TEST(StagePause, EveryTriggerHoldsBallPaddleInsetAndLivesUntilResumedThenPlayGoesOnExactly) {
  for (const auto& trigger : kTriggers) {
    SCOPED_TRACE(trigger.name);
    // Two stages in the same state; one pauses for 300 ticks, the other does not.
    auto paused = StageInPlay(185);  // the inset's first run is under way
    // The twin gets no ticks during the pause, so both stages have played equally long at each
    // later comparison.
    auto twin = StageInPlay(185);
    ASSERT_TRUE(paused->stage.animePlaying);
    Tick(*paused, trigger.input);
    ASSERT_TRUE(paused->paused);
    // Taken after the pausing tick, so it cannot show whether that tick itself moved something.
    // The comparison with the twin does: the paused stage would then be a tick ahead.
    const Snapshot held = Of(*paused);
    for (int i = 0; i < 300; ++i) {
      InputState in = MouseMovedTo(200 + i);  // the mouse wanders: the paddle stays
      // These keys steer or launch during play, yet none of them may end the pause.
      if (i % 50 == 0) in = WithPressed(in, {Key::Left, Key::Space, Key::Enter, Key::PadA});
      // Losing the focus again at ticks 0, 70, 140, 210 and 280 must keep the stage paused, not
      // switch it back to play as a second P does.
      in.windowDeactivated = i % 70 == 0;
      Tick(*paused, in);
      ASSERT_EQ(Of(*paused), held) << "tick " << i;
      ASSERT_TRUE(paused->paused);
    }
    Tick(*paused, WithPressed(Idle(960, 500), {Key::P}));
    EXPECT_FALSE(paused->paused);
    EXPECT_EQ(Of(*paused), held) << "the resuming tick moves nothing";
    for (int i = 0; i < 120; ++i) {
      Tick(*paused, Idle(960, 500));
      Tick(*twin, Idle(960, 500));
      ASSERT_EQ(Of(*paused), Of(*twin)) << "tick " << i << " after resuming";
    }
  }
}

TEST(StagePause, AClickResumesWithoutLaunchingAndAFallingBallCostsNoLifeWhilePaused) {
  auto waiting = Stage();
  Tick(*waiting, WithPressed(Idle(960, 500), {Key::P}));
  // In play, a cursor at 700 would put the paddle's left edge at 700 - 120 = 580, so a click that
  // leaked through would show in panelX as well as in gameState.
  Tick(*waiting, Click(700, 500));
  EXPECT_FALSE(waiting->paused);
  EXPECT_EQ(waiting->stage.gameState, 0) << "the resuming click does not launch";
  EXPECT_EQ(waiting->stage.panelX, 960) << "nor move the paddle";
  Tick(*waiting, Click(700, 500));
  EXPECT_EQ(waiting->stage.gameState, 1) << "the next click does";

  auto falling = StageInPlay(0);
  // One step of 9 takes the ball from 1075 to 1084, past the 1080 rows of the screen, so a single
  // tick of play is enough to lose it.
  falling->stage.ballY = 1075;
  falling->stage.ballVY = 9;
  Tick(*falling, Deactivated());
  // The deactivation flag is clear in these ticks: getting the focus back does not resume play by
  // itself.
  for (int i = 0; i < 100; ++i) Tick(*falling, Idle(960, 500));
  EXPECT_EQ(falling->stage.lives, 4);
  Tick(*falling, Click(960, 500));
  // The resuming click moves nothing, so the life goes only on this further tick.
  Tick(*falling, Idle(960, 500));
  EXPECT_EQ(falling->stage.lives, 3) << "the ball is lost once play goes on";
}

TEST(StagePause, WindowKeysAndControlWStillWorkWhilePaused) {
  Game game(test::TestServices());
  game.scene = Stage();
  // Game owns the scene; this pointer is good only while game.scene still holds the stage.
  auto* stage = static_cast<GameScene*>(game.scene.get());
  test::SetInput(WithPressed(Idle(), {Key::P}));
  game.Update(test::TestServices().input);
  ASSERT_TRUE(stage->paused);

  test::SetInput(WithPressed(Idle(), {Key::F11}));
  game.Update(test::TestServices().input);
  EXPECT_TRUE(TestWindow().fullscreen);
  // Escape needs the full screen that F11 just switched on. It also puts the shared test window
  // back to normal for later tests.
  test::SetInput(WithPressed(Idle(), {Key::Escape}));
  game.Update(test::TestServices().input);
  EXPECT_FALSE(TestWindow().fullscreen);
  EXPECT_TRUE(stage->paused);

  test::SetInput(WithPressed(WithHeld(Idle(), {Key::LeftControl}), {Key::W}));
  // The services are shared between tests, so the flag is put back afterwards; a quit request left
  // set could reach later ones.
  const bool savedQuit = test::TestServices().quitRequested;
  EXPECT_TRUE(game.Update(test::TestServices().input)) << "Control+W ends the game from a paused stage";
  test::TestServices().quitRequested = savedQuit;
}

TEST(StagePause, TheBannerShowsOnlyWhilePaused) {
  auto s = Stage();
  // A plain colour stands for the banner, so one pixel at the centre of the screen tells whether
  // it was drawn.
  s->pausedImage = platform::Image::Blank(840, 226);
  s->pausedImage.Fill({200, 10, 30, 255});
  auto screen = platform::Image::Blank(1920, 1080);
  const auto centre = [&] {
    // All three draws use the same image; without clearing it, a banner from an earlier draw could
    // remain.
    screen.Clear();
    s->Draw(screen);
    return PixelAt(screen.ReadPixels(), 1920, 960, 540);
  };
  EXPECT_NE(centre(), (Rgba{200, 10, 30, 255}));
  Tick(*s, WithPressed(Idle(960, 500), {Key::P}));
  EXPECT_EQ(centre(), (Rgba{200, 10, 30, 255}));
  Tick(*s, WithPressed(Idle(960, 500), {Key::P}));
  EXPECT_NE(centre(), (Rgba{200, 10, 30, 255}));
}

TEST(StageCursor, HiddenWhileABallWaitsOrIsInPlayShownWhilePausedAndOnOtherScreens) {
  Game game(test::TestServices());
  game.scene = Stage();
  test::SetInput(Idle(960, 500));
  game.Update(test::TestServices().input);
  EXPECT_FALSE(TestWindow().cursorVisible) << "waiting for the launch";
  test::SetInput(Click(960, 500));
  game.Update(test::TestServices().input);
  EXPECT_FALSE(TestWindow().cursorVisible) << "in play";
  test::SetInput(WithPressed(Idle(960, 500), {Key::P}));
  game.Update(test::TestServices().input);
  EXPECT_TRUE(TestWindow().cursorVisible) << "paused";
  test::SetInput(WithPressed(Idle(960, 500), {Key::P}));
  game.Update(test::TestServices().input);
  EXPECT_FALSE(TestWindow().cursorVisible);
  // The cursor is hidden at this point, so the last check proves that it is shown again when a
  // stage gives way to another screen.
  game.scene = NewErrorScene(test::TestServices(), "not a stage");
  test::SetInput(Idle());
  game.Update(test::TestServices().input);
  EXPECT_TRUE(TestWindow().cursorVisible);
}

TEST(StagePaddle, ArrowKeysAndThePadMoveItSmoothlyAndAccelerateALittle) {
  struct Case {
    const char* name;
    Key key;
    int ticks;
    std::int64_t panelX;
  };
  // 8 pixels a tick, one more every 4 ticks, at most 20; the paddle's left edge stays in -120 .. 1800.
  const Case cases[] = {
      {"one tick right", Key::Right, 1, 968},
      {"four ticks right", Key::Right, 4, 992},
      {"ten ticks right", Key::Right, 10, 1048},
      {"ten ticks left", Key::Left, 10, 872},
      {"pad right, ten ticks", Key::PadRight, 10, 1048},
      {"a long hold reaches the top speed", Key::Right, 60, 1800},
      {"and stops at the wall", Key::Left, 200, -120},
  };
  // Ten ticks add 4 x 8 + 4 x 9 + 2 x 10 = 88, giving 1048 or 872. Sixty ticks add 648 while
  // speeding up and 12 x 20 = 240 at full speed; 960 + 888 = 1848 is then held at 1800.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Stage();
    // The paddle is centred on the cursor: 1080 less half its width of 240 gives 960.
    Tick(*s, Idle(960 + 120, 500));
    ASSERT_EQ(s->stage.panelX, 960);
    Tick(*s, WithPressed(Idle(1080, 500), {c.key}));
    // Starts at 1 because the tick with the key press already moved the paddle once.
    for (int i = 1; i < c.ticks; ++i) Tick(*s, WithHeld(Idle(1080, 500), {c.key}));
    EXPECT_EQ(s->stage.panelX, c.panelX);
    EXPECT_EQ(s->stage.ballX, s->stage.panelX + 120 - 22) << "the waiting ball rides on the paddle";
  }

  // After 48 ticks held the speed is 20 and stays there.
  auto s = Stage();
  Tick(*s, WithPressed(Idle(), {Key::Left}));
  // Twelve speeds from 8 to 19, four ticks each, make 48 ticks; the next one is the first at 20.
  // The wall must stay out of reach, or the measured step would be cut short.
  for (int i = 1; i < 48; ++i) Tick(*s, WithHeld(Idle(), {Key::Left}));
  const auto before = s->stage.panelX;
  Tick(*s, WithHeld(Idle(), {Key::Left}));
  EXPECT_EQ(before - s->stage.panelX, 20);
}

TEST(StagePaddle, TheStickMovesInProportionWithNothingInsideItsDeadZone) {
  auto s = Stage();
  InputState in = Idle(1080, 500);
  // Half a push moves 12 pixels and a full one 24, at once and without the keys' gradual
  // acceleration.
  in.stickX = 0.5;
  Tick(*s, in);
  EXPECT_EQ(s->stage.panelX, 972);
  in.stickX = -1;
  Tick(*s, in);
  EXPECT_EQ(s->stage.panelX, 948);
  EXPECT_EQ(platform::InputAccumulator::StickAxis(5000), 0) << "inside the dead zone";
  EXPECT_EQ(platform::InputAccumulator::StickAxis(-32768), -1);
  EXPECT_GT(platform::InputAccumulator::StickAxis(12000), 0);
  // 12000 / 32768 is about 0.37, so a result below 0.25 shows that the value is not the plain
  // ratio: it is reduced on leaving the dead zone.
  EXPECT_LT(platform::InputAccumulator::StickAxis(12000), 0.25);
}

TEST(StagePaddle, TheMouseTakesOverAsSoonAsItMoves) {
  auto s = Stage();
  Tick(*s, WithPressed(Idle(1080, 500), {Key::Right}));
  Tick(*s, Idle(1080, 500));  // keys up, the mouse still: the paddle stays where the keys left it
  EXPECT_EQ(s->stage.panelX, 968);
  Tick(*s, MouseMovedTo(500));
  EXPECT_EQ(s->stage.panelX, 380);
  // The moved flag is unset here, but the mouse already has the paddle, so the position alone
  // counts: 700 - 120 = 580.
  Tick(*s, Idle(700, 500));
  EXPECT_EQ(s->stage.panelX, 580) << "and keeps following the cursor";
}

TEST(StageLaunch, SpaceEnterPadAAndTheClickLaunchOtherKeysDoNot) {
  struct Case {
    const char* name;
    InputState input;
    bool launches;
  };
  // Only a fresh press launches. The last row keeps a key that is still down from sending the ball
  // off.
  const Case cases[] = {
      {"click", Click(960, 500), true},
      {"Space", WithPressed(Idle(960, 500), {Key::Space}), true},
      {"Enter", WithPressed(Idle(960, 500), {Key::Enter}), true},
      {"pad A", WithPressed(Idle(960, 500), {Key::PadA}), true},
      {"M", WithPressed(Idle(960, 500), {Key::M}), false},
      {"Backspace", WithPressed(Idle(960, 500), {Key::Backspace}), false},
      {"Space held from before", WithHeld(Idle(960, 500), {Key::Space}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Stage();
    Tick(*s, c.input);
    EXPECT_EQ(s->stage.gameState, c.launches ? 1 : 0);
  }
}

}  // namespace
}  // namespace tessarine::test
