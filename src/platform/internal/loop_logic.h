// The loop's pure logic, free of SDL so that tests can drive it: when ticks are due, and how input
// events become one snapshot per tick.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include <utility>

#include "platform/input.h"
#include "platform/loop.h"
#include "platform/internal/touch.h"

namespace tessarine::platform {

// Decides how many fixed-length ticks each frame runs, from a monotonic clock in nanoseconds.
class TickScheduler {
 public:
  // Ticks per second, and the most ticks one frame may run; a longer backlog (after a stall) is dropped.
  TickScheduler(int ticksPerSecond, int maxTicksPerFrame)
      : tickNs_(kNsPerSecond / static_cast<std::uint64_t>(ticksPerSecond)), maxTicksPerFrame_(maxTicksPerFrame) {}

  // Starts counting at `nowNs`; the first tick is due at once.
  void Start(std::uint64_t nowNs) {
    nextTickNs_ = nowNs;
    started_ = true;
  }

  // How many ticks this frame runs at `nowNs` (0 ... maxTicksPerFrame), and marks them as run.
  int TakeDueTicks(std::uint64_t nowNs) { return TakeDueTicks(nowNs, maxTicksPerFrame_); }
  // The same with a cap of its own, for a frame that slept through ticks on purpose.
  int TakeDueTicks(std::uint64_t nowNs, int maxTicks) {
    if (!started_) Start(nowNs);
    if (nowNs < nextTickNs_) return 0;
    const std::uint64_t due = (nowNs - nextTickNs_) / tickNs_ + 1;
    if (due > static_cast<std::uint64_t>(maxTicks)) {
      // A stall: run the cap now and start counting afresh from here.
      nextTickNs_ = nowNs + tickNs_;
      return maxTicks;
    }
    nextTickNs_ += due * tickNs_;
    return static_cast<int>(due);
  }

  // When the next tick falls due (for the frame cap's sleep).
  std::uint64_t NextTickNs() const { return nextTickNs_; }
  // Length of one tick.
  std::uint64_t TickNs() const { return tickNs_; }

 private:
  static constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
  std::uint64_t tickNs_;
  int maxTicksPerFrame_;
  std::uint64_t nextTickNs_ = 0;
  bool started_ = false;
};

// Collects key and button events between ticks and hands each tick its InputState.
class InputAccumulator {
 public:
  // A key went down (key repeats must not be passed in).
  void KeyDown(Key key) {
    const auto i = static_cast<std::size_t>(key);
    if (!down_[i]) pressed_[i] = true;
    down_[i] = true;
    downSinceTick_[i] = true;
  }
  // A key went up.
  void KeyUp(Key key) { down_[static_cast<std::size_t>(key)] = false; }
  // The left mouse button went down / up.
  void LeftDown() {
    if (!leftDown_) leftPressed_ = true;
    leftDown_ = true;
  }
  void LeftUp() { leftDown_ = false; }
  // The mouse moved.
  void CursorMoved() {
    cursorMoved_ = true;
    fingerPoints_ = false;
  }
  // A finger went down, moved or went up at (x, y) logical pixels, `ms` on the event clock. From a
  // finger's down until the mouse moves, the cursor is where the touch's first finger is or was last.
  void FingerDown(std::int64_t finger, double x, double y, std::uint32_t ms) {
    touchMode_ = true;
    fingerPoints_ = true;
    touch_.Down(finger, x, y, ms);
  }
  void FingerMoved(std::int64_t finger, double x, double y, std::uint32_t ms) {
    if (touch_.Move(finger, x, y, ms)) dragSinceTick_ = true;
  }
  void FingerUp(std::int64_t finger, double x, double y, std::uint32_t ms) {
    if (touch_.Dragging()) dragSinceTick_ = true;
    if (touch_.Up(finger, x, y, ms)) tapped_ = true;
  }
  // The window gained the keyboard focus.
  void FocusGained() { hadFocus_ = true; }
  // The window lost the keyboard focus; counts only once it has had it.
  void FocusLost() {
    if (hadFocus_) deactivated_ = true;
  }
  // The window was minimised.
  void Minimised() { deactivated_ = true; }
  // The gamepad's left stick moved to raw position (x, y), each -32768 .. 32767 with y down. Past half
  // way it also presses the stick's direction keys.
  void StickMoved(int x, int y) {
    stickX_ = StickAxis(x);
    const double sy = StickAxis(y);
    setDown(Key::PadStickLeft, stickX_ <= -kStickPush);
    setDown(Key::PadStickRight, stickX_ >= kStickPush);
    setDown(Key::PadStickUp, sy <= -kStickPush);
    setDown(Key::PadStickDown, sy >= kStickPush);
  }
  // A raw stick axis as -1 .. 1, with the dead zone around the centre mapped to 0 and the rest scaled
  // so that the value rises smoothly from its edge.
  static double StickAxis(int raw) {
    const double magnitude = std::abs(static_cast<double>(raw));
    if (magnitude <= kStickDeadZone) return 0;
    const double v = std::min(1.0, (magnitude - kStickDeadZone) / (kStickFull - kStickDeadZone));
    return raw < 0 ? -v : v;
  }
  // A file was dropped onto the window; several before one tick reach it together, in order.
  void FileDropped(std::string path) { droppedFiles_.push_back(std::move(path)); }
  // Everything is released (the window lost the keyboard, for example).
  void ReleaseAll() {
    down_.fill(false);
    downSinceTick_.fill(false);
    leftDown_ = false;
  }

  // The snapshot for the tick about to run, with the cursor at (x, y); the presses it reports are
  // consumed, so a following tick in the same frame sees them only as held. A key counts as held when
  // it was down at any moment since the previous tick: a quick Control+W whose Control went down one
  // frame earlier and came up together with the W is still a chord.
  InputState TakeTick(double cursorX, double cursorY) {
    InputState in;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      in.justPressed[i] = pressed_[i];
      in.held[i] = down_[i] || pressed_[i] || downSinceTick_[i];
    }
    downSinceTick_ = down_;
    in.leftJustPressed = leftPressed_;
    in.cursorX = cursorX;
    in.cursorY = cursorY;
    in.cursorMoved = cursorMoved_;
    in.windowDeactivated = deactivated_;
    in.stickX = stickX_;
    in.touchMode = touchMode_;
    in.fingerDragging = dragSinceTick_ || touch_.Dragging();
    in.fingerX = touch_.X();
    in.tapped = tapped_;
    in.fingerPoints = fingerPoints_;
    if (fingerPoints_) {
      in.cursorX = touch_.X();
      in.cursorY = touch_.Y();
    }
    dragSinceTick_ = false;
    tapped_ = false;
    in.droppedFiles = std::move(droppedFiles_);
    droppedFiles_.clear();
    pressed_.fill(false);
    leftPressed_ = false;
    cursorMoved_ = false;
    deactivated_ = false;
    return in;
  }

 private:
  std::array<bool, kKeyCount> down_{};
  std::array<bool, kKeyCount> pressed_{};
  std::array<bool, kKeyCount> downSinceTick_{};  // down at some moment since the previous tick
  bool leftDown_ = false;
  bool leftPressed_ = false;
  bool cursorMoved_ = false;
  bool hadFocus_ = false;
  bool deactivated_ = false;
  double stickX_ = 0;
  TouchGesture touch_;
  bool touchMode_ = false;
  bool fingerPoints_ = false;   // the cursor is the finger's, not the mouse's
  bool dragSinceTick_ = false;  // the first finger dragged at some moment since the previous tick
  bool tapped_ = false;

  static constexpr double kStickDeadZone = 8000;  // about a quarter of the travel
  static constexpr double kStickFull = 32767;
  static constexpr double kStickPush = 0.5;

  void setDown(Key key, bool down) {
    if (down == down_[static_cast<std::size_t>(key)]) return;
    if (down) {
      KeyDown(key);
    } else {
      KeyUp(key);
    }
  }
  std::vector<std::string> droppedFiles_;
};

// Runs the ticks due at `nowNs`, each given its own input snapshot. Returns
// true when an Update asked to end the loop (no later tick of the frame runs).
inline bool RunDueTicks(LoopGame& game, TickScheduler& scheduler, InputAccumulator& input, std::uint64_t nowNs,
                        double cursorX, double cursorY) {
  const int ticks = scheduler.TakeDueTicks(nowNs);
  for (int i = 0; i < ticks; ++i) {
    if (game.Update(input.TakeTick(cursorX, cursorY))) return true;
  }
  return false;
}

// What the loop asks of the window system, so that its pacing runs on a fake clock in tests.
class LoopPlatform {
 public:
  virtual ~LoopPlatform() = default;
  // A monotonic clock in nanoseconds.
  virtual std::uint64_t NowNs() = 0;
  // What reading the queued events found.
  enum class Events { None, Some, End, Failed };
  // Feeds every queued event to `input`. End: the window was closed; Failed: the platform broke
  // (its error in Failure()).
  virtual Events HandleEvents(InputAccumulator& input) = 0;
  virtual std::string Failure() const = 0;
  // The cursor on the logical screen now.
  virtual void Cursor(double& x, double& y) = 0;
  // Draws and shows one frame. True when the window shows what it showed before: nothing changed, or
  // nothing was drawn at all (a minimised window is not still: it may be restored at any moment).
  virtual bool DrawFrame() = 0;
  // Sleeps until `ns`.
  virtual void SleepUntil(std::uint64_t ns) = 0;
  // Whether the loop may sleep through several ticks now: only where any input wakes it at once.
  virtual bool CanWaitForEvents() = 0;
  // Sleeps until an event is queued (true; the event stays queued) or until `ns` (false).
  virtual bool WaitForEvent(std::uint64_t ns) = 0;
};

// How the loop paces itself while the window shows a still picture. After `stillFramesBeforeIdle`
// frames in a row that changed nothing, it wakes every `ticksPerIdleWake` ticks instead of every tick,
// and at once for any event. Each tick still runs at its time or earlier and draws a frame of its own;
// a tick that fell due while the loop slept runs, with the input as it stood then, before any event
// that woke the loop is read. So input in tick N still shows in the frame after tick N, and only a
// change that a screen starts on its own shows up to ticksPerIdleWake - 1 ticks late.
struct LoopPacing {
  int stillFramesBeforeIdle = 30;
  int ticksPerIdleWake = 6;
};

// Why the loop ended.
enum class LoopEnd { Finished, Failed };

// The loop: events, the ticks that are due, a frame, then sleep until the next tick (or longer, see
// LoopPacing). Returns when an Update asks to end, the window closes, or the platform fails.
inline LoopEnd RunPacedLoop(LoopGame& game, LoopPlatform& platform, const LoopPacing& pacing, int maxTicksPerFrame) {
  TickScheduler scheduler(kTicksPerSecond, maxTicksPerFrame);
  InputAccumulator input;
  double cursorX = 0;
  double cursorY = 0;
  int stillFrames = 0;
  scheduler.Start(platform.NowNs());

  // Runs, each followed by its own frame, the ticks due at `ns` with the input gathered so far. A wake
  // a little late must not count as a stall: the cap leaves room for the ticks slept through.
  const auto ticksWithFrames = [&](std::uint64_t ns) {
    const int ticks = scheduler.TakeDueTicks(ns, std::max(maxTicksPerFrame, pacing.ticksPerIdleWake + 1));
    for (int i = 0; i < ticks; ++i) {
      if (game.Update(input.TakeTick(cursorX, cursorY))) return true;
      stillFrames = platform.DrawFrame() ? stillFrames + 1 : 0;
    }
    return false;
  };

  for (;;) {
    switch (platform.HandleEvents(input)) {
      case LoopPlatform::Events::End:
        return LoopEnd::Finished;
      case LoopPlatform::Events::Failed:
        return LoopEnd::Failed;
      case LoopPlatform::Events::Some:
        stillFrames = 0;
        break;
      case LoopPlatform::Events::None:
        break;
    }
    platform.Cursor(cursorX, cursorY);
    if (RunDueTicks(game, scheduler, input, platform.NowNs(), cursorX, cursorY)) return LoopEnd::Finished;
    stillFrames = platform.DrawFrame() ? stillFrames + 1 : 0;

    if (stillFrames >= pacing.stillFramesBeforeIdle && pacing.ticksPerIdleWake > 1 && platform.CanWaitForEvents()) {
      const std::uint64_t wake =
          scheduler.NextTickNs() + static_cast<std::uint64_t>(pacing.ticksPerIdleWake - 1) * scheduler.TickNs();
      const bool stirred = platform.WaitForEvent(wake);
      const std::uint64_t now = platform.NowNs();
      if (stirred) {
        // Everything due before the event, then the event in the next tick, as if awake all along.
        if (ticksWithFrames(now)) return LoopEnd::Finished;
        stillFrames = 0;
      } else if (now >= scheduler.TickNs()) {
        // All but the latest tick; that one runs below after the events that came meanwhile.
        if (ticksWithFrames(now - scheduler.TickNs())) return LoopEnd::Finished;
      }
    }

    // Our own frame cap: vsync does not throttle every driver (dummy, offscreen, some X servers). Sleep
    // to the next tick so that each frame runs one.
    if (scheduler.NextTickNs() > platform.NowNs()) platform.SleepUntil(scheduler.NextTickNs());
  }
}

}  // namespace tessarine::platform
