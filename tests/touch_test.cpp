// Touch: which touches are taps, how fingers become a tick's input, and how a stage is steered, launched
// and paused by them (the fingers go through the loop's own input collector, as the platform feeds it).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/tick_input.h"
#include "platform/input.h"
#include "platform/internal/loop_logic.h"
#include "platform/internal/touch.h"
#include "screens/scene_game.h"
#include "stage_fixture.h"
#include "support/test_support.h"

namespace tessarine::test {
namespace {

using platform::InputAccumulator;
using platform::InputState;
using platform::IsTap;
using platform::kTapMaxMs;
using platform::kTapMaxTravel;

// A tap needs all three at once: one finger, held no longer than kTapMaxMs, moved no farther than
// kTapMaxTravel. Both limits belong to the tap; one millisecond or half a pixel more ends it.
TEST(TouchTap, ShortStillTouchesOfOneFingerAreTapsAndNothingElseIs) {
  struct Case {
    const char* name;
    std::uint32_t heldMs;
    double travel;
    int fingers;
    bool tap;
  };
  const Case cases[] = {
      {"a quick tap in place", 80, 0, 1, true},
      {"the longest tap", kTapMaxMs, 0, 1, true},
      {"just too long: a finger put down to steer", kTapMaxMs + 1, 0, 1, false},
      {"a long press", 600, 0, 1, false},
      {"a fingertip that wanders a little", 150, kTapMaxTravel, 1, true},
      {"a short flick", 150, kTapMaxTravel + 0.5, 1, false},
      {"a drag", 150, 400, 1, false},
      {"two fingers together", 80, 0, 2, false},
      {"a pinch", 250, 10, 2, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTap(c.heldMs, c.travel, c.fingers), c.tap) << c.name;
  }
}

// One finger event as the platform loop reports it, in logical pixels and event milliseconds.
struct Finger {
  // Down starts a touch, and Move and Up refer to it by the same id. Times are compared with each
  // other, so each list must give them in rising order.
  enum Kind { Down, Move, Up } kind;
  std::int64_t id;
  double x, y;
  std::uint32_t ms;
};

// Passes one event on to the collector's matching call, so the tests below can write touches as
// plain lists.
void Feed(InputAccumulator& input, const Finger& f) {
  switch (f.kind) {
    case Finger::Down:
      input.FingerDown(f.id, f.x, f.y, f.ms);
      break;
    case Finger::Move:
      input.FingerMoved(f.id, f.x, f.y, f.ms);
      break;
    case Finger::Up:
      input.FingerUp(f.id, f.x, f.y, f.ms);
      break;
  }
}

// The tick after `events`, with the mouse's cursor at (5, 5).
InputState TickAfter(InputAccumulator& input, const std::vector<Finger>& events) {
  // The events all land before the one TakeTick, so a finger can go down, move and lift within a
  // single tick, as a quick tap does in play.
  for (const Finger& f : events) Feed(input, f);
  return input.TakeTick(5, 5);
}

// The first finger has the cursor, and a second one moves nothing but spoils the tap for both,
// whichever lifts last.
TEST(TouchInput, TheFirstFingerDragsTapsEndWhereTheyAreAndOtherFingersNeverCount) {
  struct Case {
    const char* name;
    std::vector<Finger> events;
    bool dragging, tapped;
    double fingerX, cursorX, cursorY;
  };
  // A touch turns into a drag when it moves beyond a tap's reach or moves at all after a tap's
  // time: 60 pixels within 40 ms drags, 20 pixels within 50 ms does not yet. The farthest point
  // counts and not the end, so 700 to 800 and back to 700 is still a drag. An Up without its Down
  // is ignored, which leaves the mouse's (5, 5).
  const Case cases[] = {
      {"a tap", {{Finger::Down, 1, 700, 300, 1000}, {Finger::Up, 1, 710, 305, 1090}}, false, true, 710, 710, 305},
      {"a finger down and still: neither", {{Finger::Down, 1, 700, 300, 1000}}, false, false, 700, 700, 300},
      {"a drag past a tap's reach",
       {{Finger::Down, 1, 700, 300, 1000}, {Finger::Move, 1, 760, 300, 1040}},
       true,
       false,
       760,
       760,
       300},
      {"a small move after a tap's time",
       {{Finger::Down, 1, 700, 300, 1000}, {Finger::Move, 1, 705, 300, 1000 + kTapMaxMs + 1}},
       true,
       false,
       705,
       705,
       300},
      {"a quick small move is not a drag yet",
       {{Finger::Down, 1, 700, 300, 1000}, {Finger::Move, 1, 720, 300, 1050}},
       false,
       false,
       720,
       720,
       300},
      {"a drag that ends in this tick still steers here, and is no tap",
       {{Finger::Down, 1, 700, 300, 1000}, {Finger::Move, 1, 900, 300, 1040}, {Finger::Up, 1, 905, 300, 1080}},
       true,
       false,
       905,
       905,
       300},
      {"out and back again is no tap",
       {{Finger::Down, 1, 700, 300, 1000}, {Finger::Move, 1, 800, 300, 1040}, {Finger::Up, 1, 700, 300, 1080}},
       true,
       false,
       700,
       700,
       300},
      {"a long press is no tap",
       {{Finger::Down, 1, 700, 300, 1000}, {Finger::Up, 1, 700, 300, 1600}},
       false,
       false,
       700,
       700,
       300},
      {"a second finger moves nothing",
       {{Finger::Down, 1, 700, 300, 1000}, {Finger::Down, 2, 1200, 300, 1010}, {Finger::Move, 2, 1500, 600, 1050}},
       false,
       false,
       700,
       700,
       300},
      {"two fingers tapping together are no tap",
       {{Finger::Down, 1, 700, 300, 1000},
        {Finger::Down, 2, 1200, 300, 1010},
        {Finger::Up, 2, 1200, 300, 1060},
        {Finger::Up, 1, 700, 300, 1080}},
       false,
       false,
       700,
       700,
       300},
      {"the second finger of a pinch lifted last is no tap",
       {{Finger::Down, 1, 700, 300, 1000},
        {Finger::Down, 2, 1200, 300, 1010},
        {Finger::Up, 1, 700, 300, 1060},
        {Finger::Up, 2, 1200, 300, 1080}},
       false,
       false,
       700,
       700,
       300},
      {"an up whose down came before the game looked", {{Finger::Up, 7, 400, 400, 50}}, false, false, 0, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own collector, because touch mode and the cursor's last place carry over
    // from tick to tick.
    InputAccumulator input;
    const InputState in = TickAfter(input, c.events);
    EXPECT_EQ(in.fingerDragging, c.dragging);
    EXPECT_EQ(in.tapped, c.tapped);
    EXPECT_FALSE(in.leftJustPressed) << "a touch is no click";
    // fingerX is compared for drags alone, as that is when it steers; the cursor checks cover the
    // other cases.
    if (c.dragging) {
      EXPECT_EQ(in.fingerX, c.fingerX);
    }
    EXPECT_EQ(in.cursorX, c.cursorX);
    EXPECT_EQ(in.cursorY, c.cursorY);
    // Touch mode begins with a finger going down. The lone Up must not turn it on.
    EXPECT_EQ(in.touchMode, c.events.front().kind == Finger::Down);
  }
}

// One collector goes through the whole test, so each step depends on what the ticks before left
// behind.
TEST(TouchInput, TouchModeStaysTheTapIsTakenOnceAndTheMouseTakesTheCursorBack) {
  InputAccumulator input;
  InputState in = TickAfter(input, {{Finger::Down, 1, 700, 300, 1000}, {Finger::Up, 1, 700, 300, 1050}});
  EXPECT_TRUE(in.tapped);
  EXPECT_TRUE(in.fingerPoints);
  in = input.TakeTick(5, 5);
  EXPECT_FALSE(in.tapped) << "a tap is reported to one tick only";
  EXPECT_TRUE(in.touchMode);
  // TakeTick is still given the mouse's (5, 5) here; the finger's place wins until the mouse
  // really moves.
  EXPECT_EQ(in.cursorX, 700) << "the cursor stays where the finger was";

  // CursorMoved carries no position. It gives the cursor back to the mouse, and the next TakeTick
  // then uses the coordinates passed to it.
  input.CursorMoved();
  in = input.TakeTick(5, 5);
  EXPECT_TRUE(in.touchMode) << "touch mode lasts the run";
  EXPECT_FALSE(in.fingerPoints);
  EXPECT_EQ(in.cursorX, 5) << "the moved mouse has the cursor again";

  // A drag held across ticks steers in each of them.
  in = TickAfter(input, {{Finger::Down, 3, 100, 900, 5000}, {Finger::Move, 3, 300, 900, 5030}});
  // 200 pixels in 30 ms is a drag by its travel, long before a tap's time is over.
  EXPECT_TRUE(in.fingerDragging);
  in = input.TakeTick(5, 5);
  // No event came in this tick, so the drag and its x have to be remembered from the one before.
  EXPECT_TRUE(in.fingerDragging) << "the finger is still down";
  EXPECT_EQ(in.fingerX, 300);
  in = TickAfter(input, {{Finger::Up, 3, 320, 900, 5400}});
  // The lift moved the finger from 300 to 320. Ending the drag at once would lose those last 20
  // pixels, so it ends one tick later.
  EXPECT_TRUE(in.fingerDragging) << "its last move, up to where it lifted, still counts";
  EXPECT_EQ(in.fingerX, 320);
  EXPECT_FALSE(in.tapped);
  in = input.TakeTick(5, 5);
  EXPECT_FALSE(in.fingerDragging);
}

// TouchSteering keeps the steering x from one tick to the next, which lets a resting or tapping
// finger leave the paddle alone although the cursor has jumped to it.
TEST(TouchTickInput, WithTheMouseNothingChangesAndAFingerSteersOnlyAsItDrags) {
  // The mouse: the same input as without touch steering, tick for tick.
  for (const InputState& in : {Idle(300, 500), Click(900, 100), WithPressed(Idle(50, 20), {platform::Key::Right})}) {
    // A new TouchSteering for each input, so that nothing remembered from the one before can hide
    // a difference.
    TouchSteering touch;
    const TickInput with = MakeTickInput(in, touch);
    const TickInput without = MakeTickInput(in);
    EXPECT_EQ(with.cursorX, without.cursorX);
    EXPECT_EQ(with.cursorMoved, without.cursorMoved);
    EXPECT_EQ(with.launch, without.launch);
    EXPECT_EQ(with.keyDirection, without.keyDirection);
  }

  // From here one TouchSteering is used throughout: the mouse at 600 sets the remembered x, and
  // the finger steps then build on it.
  TouchSteering touch;
  InputState in = Idle(600, 500);
  EXPECT_EQ(MakeTickInput(in, touch).cursorX, 600);
  in.fingerPoints = true;
  in.cursorX = 1500;  // a finger went down over there
  TickInput t = MakeTickInput(in, touch);
  // The cursor is at 1500 with the finger, but the remembered 600 is passed on because nothing
  // drags.
  EXPECT_EQ(t.cursorX, 600) << "a finger at rest leaves the paddle";
  EXPECT_FALSE(t.cursorMoved);
  in.tapped = true;
  t = MakeTickInput(in, touch);
  // The tap takes the place of the mouse's click as the launch and, unlike a drag, does not change
  // the remembered x.
  EXPECT_TRUE(t.launch);
  EXPECT_EQ(t.cursorX, 600) << "a tap launches from where the paddle is";
  in.tapped = false;
  in.fingerDragging = true;
  in.fingerX = 1400.7;
  t = MakeTickInput(in, touch);
  // The finger's x is cut to a whole pixel, not rounded: 1400.7 gives 1400.
  EXPECT_EQ(t.cursorX, 1400);
  EXPECT_TRUE(t.cursorMoved) << "a drag takes the paddle back from the keys";
  EXPECT_FALSE(t.launch);
  in.fingerDragging = false;
  in.cursorX = 200;
  // fingerPoints is still true, so the cursor's 200 counts as a resting finger and not as the
  // mouse.
  EXPECT_EQ(MakeTickInput(in, touch).cursorX, 1400) << "lifted, the paddle stays where the drag left it";
}

// A stage over an empty map but for one block far away (so it never ends), fed by the loop's input.
class TouchStage : public ::testing::Test {
 protected:
  // Each picture gets a colour of its own, so a single pixel at its place tells which one the
  // stage has drawn, or that none was. The pictures are set by hand, so no asset needs to be
  // loaded for them.
  void SetUp() override {
    auto map = FilledMap(30, 17);
    map[16][0] = kCellBlock;
    stage = MakeStage(std::move(map));
    stage->pausedImage = platform::Image::Blank(840, 226);
    stage->pausedImage.Fill({200, 10, 30, 255});
    stage->pausedTouchImage = platform::Image::Blank(840, 226);
    stage->pausedTouchImage.Fill({10, 200, 30, 255});
    stage->pauseButtonImage = platform::Image::Blank(96, 96);
    stage->pauseButtonImage.Fill({30, 10, 200, 255});
    stage->startButtonImage.Fill({200, 200, 30, 255});
    stage->startTouchImage = platform::Image::Blank(840, 226);
    stage->startTouchImage.Fill({30, 200, 200, 255});
  }
  // One tick after `events`; the mouse's cursor stays at (5, 5).
  void Tick(const std::vector<Finger>& events) {
    // The events go through the fixture's one collector, so a finger put down in one call is still
    // down in the next.
    SetInput(TickAfter(input, events));
    // Null means the stage goes on; a tick that ended it would stop the later steps from meaning
    // anything.
    EXPECT_EQ(stage->Update(), nullptr);
  }
  // A tap at (x, y) that starts at `ms`.
  void Tap(double x, double y, std::uint32_t ms) {
    // Down and Up fall in the same tick, 60 ms apart and without travel. Later taps need later
    // times, as the collector reads them as one continuous clock.
    Tick({{Finger::Down, 1, x, y, ms}, {Finger::Up, 1, x, y, ms + 60}});
  }
  // Draws the whole stage on a new transparent screen, so nothing from an earlier frame can be
  // left at (x, y).
  Rgba PixelOnScreen(int x, int y) {
    auto screen = platform::Image::Blank(1920, 1080);
    stage->Draw(screen);
    return PixelAt(screen.ReadPixels(), 1920, x, y);
  }

  // Kept for the whole test: touch mode, once on, must last into later ticks.
  InputAccumulator input;
  std::unique_ptr<GameScene> stage;
};

// The paddle's panelX is the steering x less 120, so a finger at 1560 puts it at 1440. gameState
// is 0 until the launch and 1 after it.
TEST_F(TouchStage, ADragSteersWithoutLaunchingAndATapLaunchesWhereThePaddleIs) {
  Tick({});
  // Read after one tick with the mouse at 5, so that whatever this first tick does to the paddle
  // is not taken for the finger's work.
  const std::int64_t start = stage->stage.panelX;
  Tick({{Finger::Down, 1, 1500, 700, 1000}});
  EXPECT_EQ(stage->stage.panelX, start) << "a finger going down moves nothing yet";
  Tick({{Finger::Move, 1, 1560, 700, 1030}});
  EXPECT_EQ(stage->stage.panelX, 1560 - 120) << "the drag steers by the finger's x, as the mouse does";
  Tick({{Finger::Move, 1, 400, 650, 1200}});
  EXPECT_EQ(stage->stage.panelX, 400 - 120);
  Tick({{Finger::Up, 1, 380, 650, 1500}});
  // The finger lifts at 380, not at its last move's 400, and the paddle follows to 260.
  EXPECT_EQ(stage->stage.panelX, 380 - 120);
  EXPECT_EQ(stage->stage.gameState, 0) << "steering never launches";

  Tick({{Finger::Down, 1, 1700, 200, 2000}, {Finger::Down, 2, 1800, 250, 2010}});
  // Both fingers were up again within 60 ms and neither moved, so it is their number alone that
  // keeps this from launching.
  Tick({{Finger::Up, 1, 1700, 200, 2050}, {Finger::Up, 2, 1800, 250, 2060}});
  EXPECT_EQ(stage->stage.gameState, 0) << "nor do two fingers";

  Tap(1700, 200, 3000);
  EXPECT_EQ(stage->stage.gameState, 1) << "a tap launches";
  // The tap was at 1700, which would have put the paddle at 1580 if it steered; it stays at 260.
  EXPECT_EQ(stage->stage.panelX, 380 - 120) << "without moving the paddle to the tap";
}

// The order matters: the first pause comes before the launch and the second with the ball in play,
// so a resuming tap is checked for not launching too.
TEST_F(TouchStage, ThePauseButtonPausesATapResumesAndNeitherLaunches) {
  EXPECT_NE(PixelOnScreen(1660, 50), (Rgba{30, 10, 200, 255})) << "no pause button before a touch";
  EXPECT_EQ(PixelOnScreen(960, 540), (Rgba{200, 200, 30, 255})) << "the mouse's start prompt";
  // A drag of 100 pixels turns touch mode on without being a tap, so the stage is neither launched
  // nor paused when the pictures are looked at.
  Tick({{Finger::Down, 1, 900, 700, 500}, {Finger::Move, 1, 1000, 700, 540}, {Finger::Up, 1, 1000, 700, 900}});
  EXPECT_EQ(PixelOnScreen(1660, 50), (Rgba{30, 10, 200, 255})) << "the button, once touched";
  EXPECT_EQ(PixelOnScreen(960, 540), (Rgba{30, 200, 200, 255})) << "and the prompt that speaks of tapping";

  // The button's hit area reaches past what it shows, to a fingertip's size on a phone.
  const std::int64_t panel = stage->stage.panelX;
  // Two pixels inside the bottom-left corner of the hit area.
  Tap(kPauseButtonHit.left + 2, kPauseButtonHit.bottom - 2, 1000);
  EXPECT_TRUE(stage->paused);
  EXPECT_EQ(stage->stage.gameState, 0) << "the tap on the button does not launch";
  EXPECT_EQ(PixelOnScreen(960, 540), (Rgba{10, 200, 30, 255})) << "the banner that speaks of tapping";

  Tap(300, 300, 2000);
  EXPECT_FALSE(stage->paused) << "a tap anywhere plays on";
  // The tap that resumes is used up by that. If it were also read as a launch, gameState would be
  // 1 here.
  EXPECT_EQ(stage->stage.gameState, 0) << "without launching";
  EXPECT_EQ(stage->stage.panelX, panel);

  Tap(300, 300, 3000);
  EXPECT_EQ(stage->stage.gameState, 1);
  Tap(1664, 56, 4000);
  EXPECT_TRUE(stage->paused) << "the button pauses a ball in play";
  // The stage is paused here, so a two-finger touch read as a tap would resume it.
  Tick({{Finger::Down, 1, 300, 300, 5000}, {Finger::Down, 2, 500, 300, 5005}});
  Tick({{Finger::Up, 1, 300, 300, 5050}, {Finger::Up, 2, 500, 300, 5055}});
  EXPECT_TRUE(stage->paused) << "two fingers do not press";
  // While paused, a tap on the button resumes and must not pause again in the same tick.
  Tap(1664, 56, 6000);
  EXPECT_FALSE(stage->paused) << "and the button resumes as any tap does";

  // Two pixels left of the hit area. The ball is already in play, so this tap has nothing to
  // launch.
  Tap(kPauseButtonHit.left - 2, 56, 7000);
  EXPECT_FALSE(stage->paused) << "beside the hit area the tap is no press of the button";
}

// The inputs are set directly instead of through the collector, so touchMode stays false, and each
// picture must be the mouse's although those for touch are there too.
TEST_F(TouchStage, AMousePlayerSeesTheOldPromptAndBannerAndNoButton) {
  SetInput(WithPressed(Idle(960, 500), {platform::Key::P}));
  stage->Update();
  ASSERT_TRUE(stage->paused);
  EXPECT_EQ(PixelOnScreen(960, 540), (Rgba{200, 10, 30, 255}));
  EXPECT_NE(PixelOnScreen(1660, 50), (Rgba{30, 10, 200, 255}));
  // P works as a switch: the second press resumes, and the start prompt is back because nothing
  // has been launched.
  SetInput(WithPressed(Idle(960, 500), {platform::Key::P}));
  stage->Update();
  EXPECT_EQ(PixelOnScreen(960, 540), (Rgba{200, 200, 30, 255})) << "the mouse's start prompt";
  // This point is inside the pause button's hit area. Without touch mode the button does not
  // exist, so the click counts as a launch.
  SetInput(Click(kPauseButtonHit.left + 50, 50));
  stage->Update();
  EXPECT_FALSE(stage->paused) << "a click there is a launch, as before";
  EXPECT_EQ(stage->stage.gameState, 1);
}

// The touch pictures are loaded when they are first needed, and a width of 0 means not loaded. The
// first Update runs with mouse input and must leave all three empty.
TEST(TouchStagePictures, AMousePlayersStageNeverLoadsThemATouchLoadsThemOnce) {
  SetInput(Idle(960, 500));
  auto scene = NewGameScene(TestServices(), "01");
  auto* stage = dynamic_cast<GameScene*>(scene.get());
  ASSERT_NE(stage, nullptr);
  stage->Update();
  EXPECT_EQ(stage->pauseButtonImage.Width(), 0);
  EXPECT_EQ(stage->pausedTouchImage.Width(), 0);
  EXPECT_EQ(stage->startTouchImage.Width(), 0);
  // Touch mode alone is enough to load them; no finger needs to be down and no tap is made.
  InputState touched = Idle(960, 500);
  touched.touchMode = true;
  SetInput(touched);
  stage->Update();
  EXPECT_EQ(stage->pauseButtonImage.Width(), 96);
  EXPECT_EQ(stage->pausedTouchImage.Width(), 840);
  EXPECT_EQ(stage->startTouchImage.Width(), 840);
  // A stage built after a touch has them from the start.
  auto next = NewGameScene(TestServices(), "02");
  // SetInput's touch mode still holds while this stage is built, and no Update follows, so the
  // picture can have come from the construction alone.
  auto* second = dynamic_cast<GameScene*>(next.get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->pauseButtonImage.Width(), 96);
}

}  // namespace
}  // namespace tessarine::test
