// The screen interface, the quit keys and the window keys shared by every screen.
#pragma once

#include <functional>
#include <memory>

#include "game/services.h"
#include "platform/image.h"

namespace tessarine {

// One screen of the game. Built complete by its New... constructor; replaced by what Update returns.
class Scene {
 public:
  explicit Scene(Services& services) : services(services) {}
  virtual ~Scene() = default;
  // Paints the screen's current picture onto the 1920 x 1080 logical screen. Never switches screens.
  virtual void Draw(platform::Image& screen) = 0;
  // Advances one tick. nullptr: the screen stays; otherwise the new screen replaces this one.
  virtual std::unique_ptr<Scene> Update() = 0;
  // True while the system cursor would only be in the way (a stage in play); it shows otherwise.
  virtual bool HidesCursor() const { return false; }

  // What the game holds for its whole run; outlives every screen.
  Services& services;

 protected:
  // Lets go of every picture the screen holds; it is not drawn again afterwards. Called by LeaveFor.
  virtual void ReleasePictures() {}
  // Leaves for the screen that `next` builds: this screen and the window's last frame let go of their
  // pictures first, so that two screens' pictures never fill memory together, then `next` runs. What
  // `next` needs of this screen (a picture passed on, a stage code) it must hold by value.
  std::unique_ptr<Scene> LeaveFor(const std::function<std::unique_ptr<Scene>()>& next);
};

// Sets the quit request (services.quitRequested) when W went down this tick while Control (or, failing
// that, Meta) is held.
void HandleQuit(Services& services);

// The window keys, first step of every screen's tick: F11 toggles fullscreen, then Escape restores an
// expanded (fullscreen or maximised) window.
void HandleWindowRestore(Services& services);
// Switches fullscreen to the opposite of its current state.
void toggleFullscreen(platform::Window& window);
// True when the window is maximised, otherwise when it is fullscreen.
bool isExpanded(const platform::Window& window);
// Leaves fullscreen when fullscreen, otherwise restores the (maximised) window.
void restoreWindow(platform::Window& window);

}  // namespace tessarine
