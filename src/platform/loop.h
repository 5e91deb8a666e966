// The fixed-rate game loop: 60 ticks per second, then one draw per displayed frame.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/input.h"
#include "base/result.h"

namespace tessarine::platform {

// Ticks per second; never changed.
inline constexpr int kTicksPerSecond = 60;

// What the loop drives.
class LoopGame {
 public:
  virtual ~LoopGame() = default;
  // One tick with its input. Returns true to end the loop normally.
  virtual bool Update(const InputState& input) = 0;
  // One frame onto the logical screen.
  virtual void Draw(Image& screen) = 0;
  // The logical screen size for an outside (window) size.
  virtual std::pair<int, int> Layout(int outsideWidth, int outsideHeight) = 0;
  // Whether a frame is worth showing yet. The page shows its own loading picture until the first one
  // that is; a desktop window shows every frame.
  virtual bool ReadyToShow() { return true; }
};

// Runs the loop until Update asks to end or the window is closed (normal end: no error), or until the
// platform fails (the error).
MaybeError RunLoop(LoopGame& game, Graphics& graphics);

// Queue events as the window system would deliver them to the loop (for tests and tools).
// A key going down (down = true) or up.
void PostKeyEvent(Key key, bool down);
// The left mouse button going down or up.
void PostLeftButtonEvent(bool down);
// What happened to the window.
enum class WindowChange { FocusGained, FocusLost, Minimised };
void PostWindowEvent(WindowChange change);
// The mouse moving by (dx, dy) window units.
void PostMouseMotionEvent(int dx, int dy);
// A finger on a touch screen going down, moving or going up at (x, y), each a share 0 ... 1 of the
// window, `ms` on the event clock; with it the mouse events SDL makes from a touch.
enum class FingerChange { Down, Move, Up };
void PostFingerEvent(FingerChange change, std::int64_t finger, double x, double y, std::uint32_t ms);
// A file dropped onto the window (a path, UTF-8), as SDL delivers it.
void PostFileDropEvent(const std::string& path);
// The window's close request.
void PostQuitEvent();
// Drops every queued event.
void DiscardEvents();

}  // namespace tessarine::platform
