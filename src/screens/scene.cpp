/*
 * Holds the step every LeaveFor takes between two screens, and the quit and window keys, which act
 * on the shared services rather than on a screen.
 */
#include "screens/scene.h"

#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"

namespace tessarine {

std::unique_ptr<Scene> Scene::LeaveFor(const std::function<std::unique_ptr<Scene>()>& next) {
  ReleasePictures();
  // Some runs have no graphics, so the pointer is tested before use.
  if (services.graphics != nullptr) services.graphics->ReleaseLastFrame();
  return next();
}

void HandleQuit(Services& services) {
  const auto& in = services.input;
  if (!in.IsJustPressed(platform::Key::W)) return;
  if (in.ControlHeld() || in.MetaHeld()) services.quitRequested = true;
}

void toggleFullscreen(platform::Window& window) {
  window.SetFullscreen(!window.IsFullscreen());
}

bool isExpanded(const platform::Window& window) {
  if (window.IsMaximized()) return true;
  return window.IsFullscreen();
}

void restoreWindow(platform::Window& window) {
  // Fullscreen is tested first: a window both fullscreen and maximised only leaves fullscreen
  // here, and a further Escape restores it.
  if (window.IsFullscreen()) {
    window.SetFullscreen(false);
  } else {
    window.Restore();
  }
}

void HandleWindowRestore(Services& services) {
  const auto& in = services.input;
  platform::Window& window = *services.window;
  if (in.IsJustPressed(platform::Key::F11)) toggleFullscreen(window);
  if (isExpanded(window) && in.IsJustPressed(platform::Key::Escape)) restoreWindow(window);
}

}  // namespace tessarine
