// The window as the game sees it: fullscreen and maximised state, restore, the cursor.
#pragma once

namespace tessarine::platform {

// Window state operations; the SDL window implements it, tests use a fake.
class Window {
 public:
  virtual ~Window() = default;
  // True while the window is (desktop) fullscreen.
  virtual bool IsFullscreen() const = 0;
  // Switches fullscreen on or off; the change is visible to IsFullscreen() on return.
  virtual void SetFullscreen(bool on) = 0;
  // True while the window is maximised (always false for a non-resizable window).
  virtual bool IsMaximized() const = 0;
  // Returns a maximised or minimised window to its normal size and place.
  virtual void Restore() = 0;
  // Shows or hides the system's mouse cursor over the window; hidden, the mouse still moves and clicks.
  virtual void SetCursorVisible(bool visible) = 0;
};

}  // namespace tessarine::platform
